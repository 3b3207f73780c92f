/*
 * Captures the environment's seed and thread texts, then settles which defaults apply: a value set
 * in the request itself wins.
 */
#include "request/run_request.h"

#include <cstdlib>

#include "request/diagnostics.h"

namespace commpare {

namespace {

std::optional<std::string> variable(const char* name) {
    // Copied at once, since a later change to the environment may overwrite getenv's buffer; a
    // variable set to empty text still counts as set.
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

RunEnvironment readEnvironment() {
    RunEnvironment environment;
    environment.seed = variable("COMMPARE_SEED");
    environment.threads = variable("COMMPARE_THREADS");
    return environment;
}

int convergeAfterOf(const RunRequest& request) {
    // Tests presence, not value: an explicit 0 keeps a guided run going, where no count would give
    // 3.
    if (request.convergeAfter) {
        return *request.convergeAfter;
    }
    return request.search == searchName(SearchKind::Guided) ? kGuidedConvergeAfter : 0;
}

std::map<std::string, std::string> environmentUsed(const RunRequest& request) {
    std::map<std::string, std::string> used;
    if (!request.seed && request.environment.seed) {
        used["COMMPARE_SEED"] = *request.environment.seed;
    }
    if (!request.threads && request.environment.threads) {
        used["COMMPARE_THREADS"] = *request.environment.threads;
    }
    return used;
}

// The pointer refers into the caller's diagnostics, so it must not outlive them; null when none is
// an error.
const Diagnostic* firstError(const Diagnostics& diagnostics) {
    for (const Diagnostic& diagnostic : diagnostics) {
        if (diagnostic.severity == Severity::Error) {
            return &diagnostic;
        }
    }
    return nullptr;
}

}  // namespace commpare
