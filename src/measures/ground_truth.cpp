/*
 * Turns a text file of tab-separated node and label pairs into a partition. Nodes are gathered per
 * label in an ordered map, so communities come out by ascending label and members in file order.
 * The labels themselves are then dropped. An unreadable file yields an empty partition instead of
 * an exception.
 */
#include "measures/ground_truth.h"

#include <climits>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "model/input_error.h"
#include "model/text_fields.h"

namespace commpare {

namespace {

int clampToInt(std::int64_t value) {
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

}  // namespace

// A null warnings stream silences everything; warnMissing governs only the message about an
// unreadable file, not those about skipped lines.
Partition readGroundTruth(const std::string& fileName, std::FILE* warnings, bool warnMissing) {
    std::string text;
    try {
        text = readWholeFile(fileName, "ground-truth file");
    } catch (const InputError& error) {
        // Without the file the NMI is computed against no communities at all;
        // the warning keeps that 0 from passing for a result.
        if (warnMissing && warnings != nullptr) {
            std::fprintf(warnings,
                         "warning: %s; the NMI is computed against an empty ground truth\n",
                         error.what());
        }
        return {};
    }

    std::map<int, Community> byLabel;
    // The lines are views, so text must stay alive and unchanged while they are read.
    const std::vector<std::string_view> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (isBlank(line)) {
            continue;
        }
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            if (warnings != nullptr) {
                std::fprintf(warnings,
                             "warning: %s:%zu: no tab in '%s'; expected 'node<TAB>label'; line "
                             "skipped\n",
                             printableName(fileName).c_str(), i + 1, excerpt(line).c_str());
            }
            continue;
        }
        const int nodeNumber = parseLeadingInt(line.substr(0, tab)).value_or(0);
        const int label = parseLeadingInt(line.substr(tab + 1)).value_or(0);
        // Node numbers are 1-based; INT_MIN stays INT_MIN rather than wrapping.
        byLabel[label].addMember(clampToInt(std::int64_t{nodeNumber} - 1));
    }

    Partition partition;
    partition.reserve(byLabel.size());
    for (auto& [label, community] : byLabel) {
        partition.push_back(std::move(community));
    }
    return partition;
}

}  // namespace commpare
