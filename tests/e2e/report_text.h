#pragma once

// Taking apart what a whole run printed and wrote. Each reader checks the
// layout as it goes and records a test failure naming the line that deviates;
// the figures come back as the printed texts, so that callers compare them with
// independent values formatted at the printed precision.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plain_reference.h"
#include "run_helpers.h"

namespace commpare::e2e {

// A printed real: "%f" or "%lf" text, or what printf writes for infinities and
// not-a-number.
inline const std::string kReal = R"(-?(?:[0-9]+\.[0-9]{6}|inf|nan))";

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
    const std::regex edges("网络的边数([0-9]+)");
    const std::regex nodes("网络的点数([0-9]+)");
    const std::regex pair("结点对([0-9]+),([0-9]+)");
    std::smatch m;
    if (head.size() < 2 || !std::regex_match(head[0], m, edges)) {
        ADD_FAILURE() << "the listing does not start with the edge count";
        return console;
    }
    console.edgeCount = std::atoi(m[1].str().c_str());
    if (!std::regex_match(head[1], m, nodes)) {
        ADD_FAILURE() << "second line is not the node count: " << head[1];
        return console;
    }
    console.nodeCount = std::atoi(m[1].str().c_str());
    for (std::size_t i = 2; i < head.size(); ++i) {
        if (!std::regex_match(head[i], m, pair)) {
            ADD_FAILURE() << "listing line " << i + 1 << " is not a node pair: " << head[i];
            return console;
        }
        console.pairs.emplace_back(std::atoi(m[1].str().c_str()), std::atoi(m[2].str().c_str()));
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
    const std::regex valueLine(kReal + ", " + kReal);
    for (;;) {
        const std::size_t lineEnd = tail.find('\n');
        if (lineEnd == std::string_view::npos) {
            break;
        }
        const std::string line(tail.substr(0, lineEnd));
        if (!std::regex_match(line, valueLine)) {
            break;
        }
        console.normalized.push_back(line);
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
    static const std::regex pattern("the ([0-9]+) individual , inter value (" + kReal +
                                    "), intra value (" + kReal + "), Q value (" + kReal +
                                    "), the distance (" + kReal + ")");
    std::smatch m;
    if (!std::regex_match(line, m, pattern)) {
        return false;
    }
    solution = {std::atoi(m[1].str().c_str()), m[2], m[3], m[4], m[5]};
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
    std::smatch m;
    // Matches the next line against a pattern; false (and a failure) when it
    // does not match or is missing.
    auto next = [&](const std::string& pattern) {
        if (at >= lines.size()) {
            ADD_FAILURE() << "results file ends before line " << at + 1 << " (" << pattern << ")";
            return false;
        }
        const std::string& line = lines[at++];
        if (!std::regex_match(line, m, std::regex(pattern))) {
            ADD_FAILURE() << "results line " << at << " is \"" << line << "\", expected /"
                          << pattern << "/";
            return false;
        }
        return true;
    };
    auto integer = [&](int group) { return std::atoi(m[group].str().c_str()); };

    const std::string real = "(" + kReal + ")";
    if (next("The parameter: (exit Type:-?[0-9]+, pop size: -?[0-9]+, generations:-?[0-9]+, "
             "cross: " +
             kReal + ", mutation:" + kReal + ")")) {
        report.parameterLine = m[1];
    }
    if (next("the network has ([0-9]+) nodes and ([0-9]+) edges\\.")) {
        report.nodeCount = integer(1);
        report.edgeCount = integer(2);
    }
    if (next("the used time: (-?[0-9]+) ")) {
        report.usedTime = integer(1);
    }
    if (next("the running generation: ([0-9]+)")) {
        report.generationsRun = integer(1);
    }
    if (next("the Pearson correlation is " + real + "\\. ")) {
        report.pearson = m[1];
    }
    next("");
    next("");
    next(" the solutions with max distance: ");
    if (next(" (.*)") && !readSolutionLine(m[1], report.solution)) {
        ADD_FAILURE() << "results line " << at << " is not a solution line: " << lines[at - 1];
    }
    if (next(" CommNum is ([0-9]+)")) {
        report.commNum = integer(1);
    }
    if (measureType != 0 && next("NMI is " + real)) {
        report.nmi = m[1];
    }
    if (next("cnAve is " + real)) {
        report.cnAve = m[1];
    }
    if (next("cnDiff is " + real)) {
        report.cnDiff = m[1];
    }
    // Genes line: every gene followed by one space.
    if (next("((?:[0-9]+ )+)")) {
        for (const char* p = lines[at - 1].c_str(); *p != '\0';) {
            char* after = nullptr;
            report.genes.push_back(static_cast<int>(std::strtol(p, &after, 10)));
            p = after + 1;
        }
    }
    if (next("there are ([0-9]+) clusters, the Q value is " + real + ", the interEdge is " + real +
             ", intraEdge is " + real + "\\.")) {
        report.clusterCount = integer(1);
        report.listedQ = m[2];
        report.listedInter = m[3];
        report.listedIntra = m[4];
    }
    // One line per community: members ascending, each followed by "-".
    for (int c = 0; c < report.clusterCount; ++c) {
        if (!next("((?:[0-9]+-)+)")) {
            break;
        }
        std::vector<int> members;
        for (const char* p = lines[at - 1].c_str(); *p != '\0';) {
            char* after = nullptr;
            members.push_back(static_cast<int>(std::strtol(p, &after, 10)));
            p = after + 1;
        }
        if (!std::is_sorted(members.begin(), members.end()) ||
            std::adjacent_find(members.begin(), members.end()) != members.end()) {
            ADD_FAILURE() << "community line " << at << " is not strictly ascending";
        }
        report.communities.push_back(std::move(members));
    }
    if (measureType == 0 && next("NMI is " + real)) {
        report.nmi = m[1];
    }
    if (at < lines.size()) {
        ADD_FAILURE() << "results file goes on after line " << at << ": " << lines[at];
    }
    return report;
}

}  // namespace commpare::e2e
