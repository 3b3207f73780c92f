#include "model/network_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/input_error.h"
#include "model/text_fields.h"

namespace commpare {

namespace {

[[noreturn]] void fail(const std::string& fileName, std::size_t line, const std::string& what) {
    throw InputError(printableName(fileName) + ":" + std::to_string(line) + ": " + what);
}

// A number for a message: its value, or its digits as written when it lies
// beyond the 64-bit range that parsing saturates at.
std::string numberAsWritten(std::int64_t value, std::string_view field) {
    if (value != INT64_MAX && value != -INT64_MAX) {
        return std::to_string(value);
    }
    std::size_t start = 0;
    while (start < field.size() && (field[start] == ' ' || field[start] == '\t')) {
        ++start;
    }
    std::size_t end = start;
    if (end < field.size() && (field[end] == '+' || field[end] == '-')) {
        ++end;
    }
    while (end < field.size() && field[end] >= '0' && field[end] <= '9') {
        ++end;
    }
    return excerpt(field.substr(start, end - start));
}

}  // namespace

Network parseNetwork(std::string_view text, const std::string& fileName) {
    const std::vector<std::string_view> lines = splitLines(text);
    std::size_t used = lines.size();
    while (used > 0 && isBlank(lines[used - 1])) {
        --used;  // blank lines at the end of the file are accepted
    }
    if (used == 0) {
        throw InputError(printableName(fileName) +
                         ": the network file holds no node pair (expected lines "
                         "'node<TAB>neighbour')");
    }

    std::vector<int> offsets{0};
    std::vector<std::int64_t> rawNeighbours;
    rawNeighbours.reserve(used);
    std::int64_t currentNode = 0;
    for (std::size_t i = 0; i < used; ++i) {
        const std::size_t lineNumber = i + 1;
        const std::string_view line = lines[i];
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            fail(fileName, lineNumber,
                 isBlank(line)
                     ? "blank line inside the network file"
                     : "no tab in '" + excerpt(line) + "'; expected 'node<TAB>neighbour'");
        }
        const auto node = parseLeadingInteger(line.substr(0, tab));
        const auto neighbour = parseLeadingInteger(line.substr(tab + 1));
        if (!node) {
            fail(fileName, lineNumber,
                 "the node field '" + excerpt(line.substr(0, tab)) + "' holds no number");
        }
        if (!neighbour) {
            fail(fileName, lineNumber,
                 "the neighbour field '" + excerpt(line.substr(tab + 1)) + "' holds no number");
        }
        if (*node < 1) {
            fail(fileName, lineNumber,
                 "node number " + numberAsWritten(*node, line.substr(0, tab)) +
                     " is below 1; nodes are numbered from 1");
        }
        if (*node != currentNode) {
            if (*node != currentNode + 1) {
                if (currentNode == 0) {
                    fail(fileName, lineNumber,
                         "the first node is " + numberAsWritten(*node, line.substr(0, tab)) +
                             "; lines must be grouped by node in the order 1, 2, 3, ...");
                }
                std::string hint;
                if (*node > currentNode + 1) {
                    // A node without lines is what a file listing each edge
                    // one way only looks like.
                    hint = " (node " + std::to_string(currentNode + 1) +
                           " has no line: a file that lists each edge in one direction only "
                           "must list both)";
                }
                fail(fileName, lineNumber,
                     "node " + numberAsWritten(*node, line.substr(0, tab)) + " follows node " +
                         std::to_string(currentNode) +
                         "; lines must be grouped by node in the order 1, 2, 3, ..." + hint);
            }
            if (currentNode > 0) {
                offsets.push_back(static_cast<int>(rawNeighbours.size()));
            }
            currentNode = *node;
            if (currentNode > INT32_MAX - 1) {
                fail(fileName, lineNumber, "too many nodes");
            }
        }
        rawNeighbours.push_back(*neighbour);
        if (rawNeighbours.size() > static_cast<std::size_t>(INT32_MAX)) {
            fail(fileName, lineNumber, "too many node pairs");
        }
    }
    offsets.push_back(static_cast<int>(rawNeighbours.size()));

    // Every line is one adjacency entry, and blank lines stand only at the end,
    // so entry e comes from line e + 1.
    const std::int64_t nodeCount = currentNode;
    std::vector<int> neighbourList(rawNeighbours.size());
    for (std::size_t e = 0; e < rawNeighbours.size(); ++e) {
        const std::int64_t w = rawNeighbours[e];
        if (w < 1 || w > nodeCount) {
            fail(fileName, e + 1,
                 "neighbour " + numberAsWritten(w, lines[e].substr(lines[e].find('\t') + 1)) +
                     " is outside the nodes 1 .. " + std::to_string(nodeCount));
        }
        neighbourList[e] = static_cast<int>(w - 1);
    }
    return Network(std::move(offsets), std::move(neighbourList));
}

Network readNetwork(const std::string& fileName) {
    return parseNetwork(readWholeFile(fileName, "network file"), fileName);
}

}  // namespace commpare

namespace commpare {

std::optional<std::string> asymmetryWarning(const Network& network, const std::string& fileName) {
    const int n = network.nodeCount();
    // The reverse adjacency by counting sort: reverse[v] lists every u whose
    // list holds v.
    std::vector<int> start(static_cast<std::size_t>(n) + 1, 0);
    for (int w : network.neighbourList()) {
        ++start[w + 1];
    }
    for (int v = 0; v < n; ++v) {
        start[v + 1] += start[v];
    }
    std::vector<int> reverse(network.neighbourList().size());
    std::vector<int> next(start.begin(), start.end() - 1);
    for (int u = 0; u < n; ++u) {
        for (int w : network.neighbours(u)) {
            reverse[next[w]++] = u;
        }
    }

    // balance[w] = (times u lists w) - (times w lists u), per node u.
    std::vector<int> balance(static_cast<std::size_t>(n), 0);
    std::int64_t unmatched = 0;
    std::int64_t firstEntry = -1;
    for (int u = 0; u < n; ++u) {
        for (int w : network.neighbours(u)) {
            ++balance[w];
        }
        for (int k = start[u]; k < start[u + 1]; ++k) {
            --balance[reverse[k]];
        }
        const auto row = network.neighbours(u);
        for (std::size_t j = 0; j < row.size(); ++j) {
            const int w = row[j];
            if (balance[w] > 0) {
                unmatched += balance[w];
                if (firstEntry < 0) {
                    firstEntry = network.offsets()[u] + static_cast<std::int64_t>(j);
                }
                balance[w] = 0;  // counted once per pair
            }
        }
        for (int w : row) {
            balance[w] = 0;
        }
        for (int k = start[u]; k < start[u + 1]; ++k) {
            balance[reverse[k]] = 0;
        }
    }
    if (unmatched == 0) {
        return std::nullopt;
    }
    const int u = static_cast<int>(
        std::upper_bound(network.offsets().begin(), network.offsets().end(), firstEntry) -
        network.offsets().begin() - 1);
    const int v = network.neighbourList()[firstEntry];
    // Blank lines are allowed only at the end, so entry k stands on line k + 1.
    return printableName(fileName) + ": " + std::to_string(unmatched) +
           (unmatched == 1 ? " adjacency entry has" : " adjacency entries have") +
           " no reverse entry (first: line " + std::to_string(firstEntry + 1) + ", node " +
           std::to_string(u + 1) + " lists " + std::to_string(v + 1) + " but node " +
           std::to_string(v + 1) + " does not list " + std::to_string(u + 1) +
           " as often); every objective counts an edge from both ends, so list every edge in "
           "both directions";
}

}  // namespace commpare
