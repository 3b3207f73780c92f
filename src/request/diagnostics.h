#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/input_error.h"

namespace commpare {

// How much a diagnostic weighs.
enum class Severity {
    // The run cannot go on.
    Error,
    // The run goes on, but likely not as meant; --strict makes it an error.
    Warning,
    // A fact about the inputs or the outcome that a sweep keeps: never an error.
    Finding,
};

// One message about a run, without "commpare: " and line end.
struct Diagnostic {
    Severity severity = Severity::Error;
    std::string text;
    // An error in an option's value, which the command line follows with a
    // pointer to its usage text.
    bool usage = false;
    // The adjacency entry the message is about, or -1.
    std::int64_t entry = -1;
};
using Diagnostics = std::vector<Diagnostic>;

// The first error of `diagnostics`, or nullptr.
const Diagnostic* firstError(const Diagnostics& diagnostics);

// Thrown when a run stops once it has begun with one of the tool's own
// messages for standard output ("Warning: Can not open file1!\n"); what()
// says which file and why. Every failure of a run is an InputError: this
// one, a reader's, or a request's error diagnostic.
class RunFailure : public InputError {
  public:
    RunFailure(std::string consoleMessage, const std::string& detail)
        : InputError(detail), consoleMessage_(std::move(consoleMessage)) {}
    const std::string& consoleMessage() const { return consoleMessage_; }

  private:
    std::string consoleMessage_;
};

}  // namespace commpare
