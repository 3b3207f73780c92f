// Ground-truth reader under arbitrary file content. The communities must be
// exactly those of a plain reading of the format: one per distinct label in
// ascending order, members in file order, every line with a tab counted once,
// blank lines skipped silently and every other tab-less line skipped with one
// warning line naming it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "model/ground_truth.h"

namespace {

struct PlainGroundTruth {
    std::map<int, std::vector<int>> membersByLabel;
    std::size_t memberCount = 0;
    std::vector<std::size_t> warnedLines;
};

PlainGroundTruth plainReadGroundTruth(std::string_view text) {
    if (text.substr(0, 3) == "\xef\xbb\xbf") {
        text.remove_prefix(3);  // a byte-order mark before the first line
    }
    PlainGroundTruth result;
    const std::vector<std::string> lines = fuzz::plainLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (fuzz::plainBlank(lines[i])) {
            continue;
        }
        const std::size_t tab = lines[i].find('\t');
        if (tab == std::string::npos) {
            result.warnedLines.push_back(i + 1);
            continue;
        }
        const int node = fuzz::clampToInt(fuzz::plainInteger(lines[i].substr(0, tab)).value_or(0));
        const int label =
            fuzz::clampToInt(fuzz::plainInteger(lines[i].substr(tab + 1)).value_or(0));
        result.membersByLabel[label].push_back(fuzz::clampToInt(static_cast<long long>(node) - 1));
        ++result.memberCount;
    }
    return result;
}

std::vector<std::string> outputLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    FUZZ_CHECK(text.empty());  // every warning ends its line
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::asText(data, size);
    static const std::string path = (fuzz::scratchFolder() / "community.txt").string();
    fuzz::writeFile(path, text);

    std::vector<std::string> warnings;
    const commpare::Partition partition = commpare::readGroundTruth(path, &warnings, true);
    std::string printed;
    for (const std::string& warning : warnings) {
        printed += "warning: " + warning + "\n";
    }
    const std::vector<std::string> warningLines = outputLines(printed);

    const PlainGroundTruth expected = plainReadGroundTruth(text);
    FUZZ_CHECK(partition.size() == expected.membersByLabel.size());
    std::size_t memberCount = 0;
    auto label = expected.membersByLabel.begin();
    for (const commpare::Community& community : partition) {
        FUZZ_CHECK(community.size() > 0);
        FUZZ_CHECK(community.members == label->second);
        memberCount += community.members.size();
        ++label;
    }
    FUZZ_CHECK(memberCount == expected.memberCount);

    FUZZ_CHECK(warningLines.size() == expected.warnedLines.size());
    for (std::size_t i = 0; i < warningLines.size(); ++i) {
        const std::string prefix = "warning: " + path;
        FUZZ_CHECK(warningLines[i].compare(0, prefix.size(), prefix) == 0);
        FUZZ_CHECK(fuzz::isOneLine(warningLines[i]));
        FUZZ_CHECK(fuzz::lineNamedIn(std::string_view(warningLines[i]).substr(9), path) ==
                   expected.warnedLines[i]);
    }
    return 0;
}
