#pragma once

// Taking apart what a whole run printed and wrote. Each reader checks the
// layout as it goes and records a test failure naming the line that deviates;
// the figures come back as the printed texts, so that callers compare them with
// independent values formatted at the printed precision.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plain_reference.h"
#include "run_helpers.h"

namespace commpare::e2e {

// Matches a whole line against a printf-like template: "%d" stands for an
// integer and "%f" for a printed real (digits, a point and six decimals, or
// inf or nan), each with an optional minus; every other character must match
// itself. The texts standing for the fields go to `fields`, in order.
inline bool matchPrinted(std::string_view line, std::string_view pattern,
                         std::vector<std::string>& fields) {
    fields.clear();
    std::size_t at = 0;
    auto digits = [&] {
        const std::size_t start = at;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
            ++at;
        }
        return at - start;
    };
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] == '%' && p + 1 < pattern.size() &&
            (pattern[p + 1] == 'd' || pattern[p + 1] == 'f')) {
            const std::size_t start = at;
            if (at < line.size() && line[at] == '-') {
                ++at;
            }
            const std::string_view rest = line.substr(at);
            if (pattern[p + 1] == 'f' && (rest.starts_with("inf") || rest.starts_with("nan"))) {
                at += 3;
            } else if (digits() == 0 ||
                       (pattern[p + 1] == 'f' &&
                        (at >= line.size() || line[at++] != '.' || digits() != 6))) {
                return false;
            }
            fields.emplace_back(line.substr(start, at - start));
            ++p;
        } else if (at >= line.size() || line[at++] != pattern[p]) {
            return false;
        }
    }
    return at == line.size();
}

// The numbers of a line in which every number is followed by `separator`
// ("3 1 4 " or "0-2-5-"); nothing when the line has another form.
inline std::optional<std::vector<int>> numbersEachFollowedBy(std::string_view line,
                                                             char separator) {
    std::vector<int> numbers;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = at;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
            ++at;
        }
        if (at == start || at >= line.size() || line[at] != separator) {
            return std::nullopt;
        }
        numbers.push_back(std::atoi(std::string(line.substr(start, at - start)).c_str()));
        ++at;
    }
    if (numbers.empty()) {
        return std::nullopt;
    }
    return numbers;
}

// The text with the clock's figure of "the used time: N " written as "*".
inline std::string maskUsedTime(std::string text) {
    const std::string label = "the used time: ";
    const std::size_t start = text.find(label);
    if (start != std::string::npos) {
        const std::size_t from = start + label.size();
        const std::size_t end = text.find(' ', from);
        if (end != std::string::npos) {
            text.replace(from, end - from, "*");
        }
    }
    return text;
}

// Standard output of a run that got through its generations.
struct ConsoleText {
    int edgeCount = -1;  // from the network reader's first line
    int nodeCount = -1;
    std::vector<std::pair<int, int>> pairs;  // the listing's node pairs
    int generationLines = 0;                 // "there are k generation." for k = 0, 1, ...
    std::vector<std::string> normalized;     // the "%lf, %lf" lines after the header
    std::string rest;                        // everything after the last of those lines
};

inline ConsoleText readConsole(const std::string& out) {
    ConsoleText console;
    const std::string endMark = "this is the end!";
    const std::size_t end = out.find(endMark);
    if (end == std::string::npos) {
        ADD_FAILURE() << "no \"" << endMark << "\" on standard output";
        return console;
    }
    const std::vector<std::string> head = splitLines(std::string_view(out).substr(0, end));
    std::vector<std::string> f;
    if (head.size() < 2 || !matchPrinted(head[0], "网络的边数%d", f)) {
        ADD_FAILURE() << "the listing does not start with the edge count";
        return console;
    }
    console.edgeCount = std::atoi(f[0].c_str());
    if (!matchPrinted(head[1], "网络的点数%d", f)) {
        ADD_FAILURE() << "second line is not the node count: " << head[1];
        return console;
    }
    console.nodeCount = std::atoi(f[0].c_str());
    for (std::size_t i = 2; i < head.size(); ++i) {
        if (!matchPrinted(head[i], "结点对%d,%d", f)) {
            ADD_FAILURE() << "listing line " << i + 1 << " is not a node pair: " << head[i];
            return console;
        }
        console.pairs.emplace_back(std::atoi(f[0].c_str()), std::atoi(f[1].c_str()));
    }

    std::string_view tail = std::string_view(out).substr(end + endMark.size());
    // "this is the end!" has no line end: the first generation line follows it.
    for (;;) {
        const std::string line =
            "there are " + std::to_string(console.generationLines) + " generation.\n";
        if (!tail.starts_with(line)) {
            break;
        }
        tail.remove_prefix(line.size());
        ++console.generationLines;
    }
    const std::string header = "\n normalized values:\n";
    if (!tail.starts_with(header)) {
        ADD_FAILURE() << "expected the normalized values header after " << console.generationLines
                      << " generation lines, found: " << tail.substr(0, 80);
        return console;
    }
    tail.remove_prefix(header.size());
    for (;;) {
        const std::size_t lineEnd = tail.find('\n');
        if (lineEnd == std::string_view::npos ||
            !matchPrinted(tail.substr(0, lineEnd), "%f, %f", f)) {
            break;
        }
        console.normalized.emplace_back(tail.substr(0, lineEnd));
        tail.remove_prefix(lineEnd + 1);
    }
    console.rest = std::string(tail);
    return console;
}

// "the %d individual , inter value %lf, intra value %lf, Q value %lf, the
// distance %lf", on the console and (after a space) in the results file.
struct SolutionLine {
    int index = -1;
    std::string inter, intra, q, distance;
};

inline bool readSolutionLine(const std::string& line, SolutionLine& solution) {
    std::vector<std::string> f;
    if (!matchPrinted(line,
                      "the %d individual , inter value %f, intra value %f, Q value %f, the "
                      "distance %f",
                      f)) {
        return false;
    }
    solution = {std::atoi(f[0].c_str()), f[1], f[2], f[3], f[4]};
    return true;
}

// The results file of selection type 2 with a chosen solution.
struct MaxDistanceReport {
    std::string parameterLine;  // line 1 without "The parameter: "
    int nodeCount = -1;
    int edgeCount = -1;
    int usedTime = -1;
    int generationsRun = -1;
    std::string pearson;
    SolutionLine solution;
    int commNum = -1;
    std::string cnAve, cnDiff, nmi;
    // The cluster listing.
    std::vector<int> genes;
    int clusterCount = -1;
    std::string listedQ, listedInter, listedIntra;
    Groups communities;
};

// Reads a selection-type-2 results file laid out for `measureType`: measure
// type 0 puts "NMI is" after the cluster listing, every other type right after
// "CommNum is". Records a failure for every line out of place.
inline MaxDistanceReport readMaxDistanceReport(const std::string& text, int measureType) {
    MaxDistanceReport report;
    if (!text.ends_with("\n")) {
        ADD_FAILURE() << "the results file does not end with a line end";
    }
    const std::vector<std::string> lines = splitLines(text);
    std::size_t at = 0;
    std::vector<std::string> f;
    // The next line, or nothing (and a failure) when the file has ended.
    auto nextLine = [&](std::string_view what) -> const std::string* {
        if (at >= lines.size()) {
            ADD_FAILURE() << "results file ends before line " << at + 1 << " (" << what << ")";
            return nullptr;
        }
        return &lines[at++];
    };
    // Matches the next line against a template of matchPrinted.
    auto next = [&](std::string_view pattern) {
        const std::string* line = nextLine(pattern);
        if (line == nullptr) {
            return false;
        }
        if (!matchPrinted(*line, pattern, f)) {
            ADD_FAILURE() << "results line " << at << " is \"" << *line << "\", expected \""
                          << pattern << "\"";
            return false;
        }
        return true;
    };
    // A line of numbers each followed by `separator`.
    auto numbers = [&](char separator, std::string_view what) {
        const std::string* line = nextLine(what);
        if (line == nullptr) {
            return std::vector<int>{};
        }
        auto values = numbersEachFollowedBy(*line, separator);
        if (!values) {
            ADD_FAILURE() << "results line " << at << " is \"" << *line << "\", expected " << what;
            return std::vector<int>{};
        }
        return *values;
    };

    if (next("The parameter: exit Type:%d, pop size: %d, generations:%d, cross: %f, "
             "mutation:%f")) {
        report.parameterLine = lines[at - 1].substr(std::string_view("The parameter: ").size());
    }
    if (next("the network has %d nodes and %d edges.")) {
        report.nodeCount = std::atoi(f[0].c_str());
        report.edgeCount = std::atoi(f[1].c_str());
    }
    if (next("the used time: %d ")) {
        report.usedTime = std::atoi(f[0].c_str());
    }
    if (next("the running generation: %d")) {
        report.generationsRun = std::atoi(f[0].c_str());
    }
    if (next("the Pearson correlation is %f. ")) {
        report.pearson = f[0];
    }
    next("");
    next("");
    next(" the solutions with max distance: ");
    if (const std::string* line = nextLine("the solution line")) {
        if (!line->starts_with(" ") || !readSolutionLine(line->substr(1), report.solution)) {
            ADD_FAILURE() << "results line " << at << " is not a solution line: " << *line;
        }
    }
    if (next(" CommNum is %d")) {
        report.commNum = std::atoi(f[0].c_str());
    }
    if (measureType != 0 && next("NMI is %f")) {
        report.nmi = f[0];
    }
    if (next("cnAve is %f")) {
        report.cnAve = f[0];
    }
    if (next("cnDiff is %f")) {
        report.cnDiff = f[0];
    }
    report.genes = numbers(' ', "the genes, each followed by a space");
    if (next("there are %d clusters, the Q value is %f, the interEdge is %f, intraEdge is %f.")) {
        report.clusterCount = std::atoi(f[0].c_str());
        report.listedQ = f[1];
        report.listedInter = f[2];
        report.listedIntra = f[3];
    }
    for (int c = 0; c < report.clusterCount; ++c) {
        std::vector<int> members = numbers('-', "a community, each member followed by -");
        if (members.empty()) {
            break;
        }
        if (!std::is_sorted(members.begin(), members.end()) ||
            std::adjacent_find(members.begin(), members.end()) != members.end()) {
            ADD_FAILURE() << "community line " << at << " is not strictly ascending";
        }
        report.communities.push_back(std::move(members));
    }
    if (measureType == 0 && next("NMI is %f")) {
        report.nmi = f[0];
    }
    if (at < lines.size()) {
        ADD_FAILURE() << "results file goes on after line " << at << ": " << lines[at];
    }
    return report;
}

}  // namespace commpare::e2e
