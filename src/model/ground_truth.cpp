/*
 * Turns lines of node, tab and label into communities, then checks how far such a partition is
 * from naming each node of a network exactly once. Reading groups the nodes under their labels and
 * returns just the groups, so the label values are gone afterwards. The reader does not know the
 * size of the network and keeps odd node numbers as they come; the coverage check, given the node
 * count, is what finds them. Faults in the content become warning text rather than exceptions.
 */
#include "model/ground_truth.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string_view>
#include <vector>

#include "model/input_error.h"
#include "model/text_fields.h"

namespace commpare {

namespace {

// Takes 64 bits so that a caller can subtract first and clamp afterwards: INT_MIN - 1 is still
// exact here and comes back as INT_MIN.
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

Partition readGroundTruth(const std::string& fileName, std::vector<std::string>* warnings,
                          bool warnMissing) {
    std::string text;
    try {
        text = readWholeFile(fileName, "ground-truth file");
    } catch (const InputError& error) {
        // Without the file the NMI is computed against no communities at all;
        // the warning keeps that 0 from passing for a result.
        if (warnMissing && warnings != nullptr) {
            std::string where;
            std::error_code ignored;
            // Only a relative name depends on the working directory. The empty test must come
            // first, since front() needs a character, and the error_code overload keeps a failing
            // current_path from throwing inside this handler.
            if (!fileName.empty() && fileName.front() != '/') {
                where = " (looked for in " +
                        printableName(std::filesystem::current_path(ignored).string()) + ")";
            }
            warnings->push_back(std::string(error.what()) + where +
                                "; the NMI is computed against an empty ground truth; give the "
                                "file with --truth or run where it lies");
        }
        return {};
    }

    // The ordered map fixes the order of the result: labels 7 and 3 give label 3 at index 0 and
    // label 7 at index 1, whichever the file names first.
    std::map<int, Community> byLabel;
    const std::vector<std::string_view> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (isBlank(line)) {
            continue;
        }
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            if (warnings != nullptr) {
                // Blank lines have an index too, so i + 1 is the line's number in the file.
                warnings->push_back(printableName(fileName) + ":" + std::to_string(i + 1) +
                                    ": no tab in '" + excerpt(line) +
                                    "'; expected 'node<TAB>label'; line skipped");
            }
            continue;
        }
        // A node field without a number becomes 0 and so index -1, which is kept as a member and
        // later counted as outside the network.
        const int nodeNumber = parseLeadingInt(line.substr(0, tab)).value_or(0);
        // Lines whose label holds no number join the community of those labelled 0.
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

namespace commpare {

std::optional<std::string> groundTruthCoverage(const Partition& truth, int nodeCount,
                                               const std::string& fileName) {
    if (truth.empty()) {
        return std::nullopt;
    }
    // A nodeCount of 0 or less leaves this empty; the range test below then counts every listed
    // node as outside and never indexes it.
    std::vector<int> times(static_cast<std::size_t>(std::max(nodeCount, 0)), 0);
    std::int64_t outside = 0;
    std::int64_t repeated = 0;
    std::int64_t firstOutside = 0;
    int firstRepeated = -1;
    for (const Community& c : truth) {
        for (int node : c.members) {
            if (node < 0 || node >= nodeCount) {
                // The example is the first one met in partition order, not the smallest. Widening
                // before the + 1 keeps INT_MAX from overflowing.
                if (outside++ == 0) {
                    firstOutside = static_cast<std::int64_t>(node) + 1;
                }
            } else if (times[node]++ == 1) {
                // Reached on the second listing only, so a node listed three times still counts
                // once.
                ++repeated;
                if (firstRepeated < 0 || node < firstRepeated) {
                    firstRepeated = node;
                }
            }
        }
    }
    std::int64_t missing = 0;
    int firstMissing = -1;
    for (int v = 0; v < nodeCount; ++v) {
        // The order matters: missing grows only for a node that was never listed, and its old
        // value of 0 marks the first.
        if (times[v] == 0 && missing++ == 0) {
            firstMissing = v;
        }
    }
    if (missing == 0 && repeated == 0 && outside == 0) {
        return std::nullopt;
    }
    const std::string range = "1.." + std::to_string(nodeCount);
    std::string message = printableName(fileName) +
                          ": the ground truth should give one label to "
                          "each of the nodes " +
                          range + ", but " + std::to_string(missing) + " are missing";
    if (missing > 0) {
        message += " (for example node " + std::to_string(firstMissing + 1) + ")";
    }
    message += ", " + std::to_string(repeated) + " are listed more than once";
    if (repeated > 0) {
        message += " (for example node " + std::to_string(firstRepeated + 1) + ")";
    }
    message += " and " + std::to_string(outside) + " lie outside " + range;
    if (outside > 0) {
        message += " (for example node " + std::to_string(firstOutside) + ")";
    }
    // With five nodes numbered 0 to 4 in the file, the indices are -1 to 3: written node 0 is
    // outside and node 5 is missing. The hint depends on 0 being the first outside node met.
    if (outside > 0 && firstOutside == 0 && missing > 0) {
        message += "; the file looks numbered from 0, but nodes are numbered from 1";
    }
    return message + "; the NMI compares against what is listed";
}

}  // namespace commpare
