/*
 * Checks the reading of a ground-truth file, whose lines pair a node with a label, into
 * communities ordered by label. Each test gets a directory of its own; the main one writes a
 * table's contents there row by row, reads them back and compares both the member lists and the
 * exact warning text. The other tests put nothing, or a directory, where the file should be.
 * Warnings come back in a vector handed in by the caller, so they can be compared as plain text.
 */
#include "model/ground_truth.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace commpare {
namespace {

namespace fs = std::filesystem;

// The warnings as the command line's old stream showed them, one
// "warning: ...\n" line each, so that the expected texts read as printed.
std::string asLines(const std::vector<std::string>& warnings) {
    std::string text;
    for (const std::string& warning : warnings) {
        text += "warning: " + warning + "\n";
    }
    return text;
}

class GroundTruthFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time in separate
        // processes out of each other's directory.
        dir_ = fs::temp_directory_path() /
               ("commpare_ground_truth_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Each call replaces the content of the same file. Binary mode keeps carriage returns as
    // given, and the unnamed stream is closed at the end of its statement, so the text is on hand
    // before the path is returned.
    std::string write(const std::string& content) {
        const std::string path = (dir_ / "community.txt").string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Replaces every "{file}" with the file's path.
    static std::string withPath(std::string text, const std::string& path) {
        // The search goes on behind the inserted path, so a path that itself held the marker could
        // not make the loop run forever. The 6 is the marker's length.
        for (std::size_t at = text.find("{file}"); at != std::string::npos;
             at = text.find("{file}", at + path.size())) {
            text.replace(at, 6, path);
        }
        return text;
    }

    fs::path dir_;
};

std::vector<std::vector<int>> membersOf(const Partition& partition) {
    std::vector<std::vector<int>> out;
    for (const Community& c : partition) {
        out.push_back(c.members);
    }
    return out;
}

// Nodes are numbered from 1 in the content and from 0 in the expected communities, which stand in
// ascending order of their labels.
struct ReaderCase {
    const char* what;
    std::string content;
    std::vector<std::vector<int>> communities;
    std::string warnings;
};

// These two strings must stay above the table: it copies them while it is initialised, and objects
// of one source file are initialised in the order they are defined.
const std::string kLongLine = "1\t" + std::string(100000, ' ') + "8";
const std::string kLongNoTab(100000, 'x');

// In the first row, label 1 holds node 2 and label 2 holds nodes 1 and 3, which gives {1}, {0, 2}.
// In the clamping row the largest node number becomes INT_MAX and then INT_MAX - 1 as an index,
// while the smallest stays at INT_MIN, where subtracting 1 would overflow.
const ReaderCase kReaderCases[] = {
    {"communities ordered by label, not by first appearance",
     "1\t2\n2\t1\n3\t2\n",
     {{1}, {0, 2}},
     ""},
    {"negative and zero labels in numeric order", "1\t10\n2\t-3\n3\t0\n", {{1}, {2}, {0}}, ""},
    {"lines of nine characters and longer alike",
     "12345\t100\n12345\t1000\n",
     {{12344}, {12344}},
     ""},
    {"a line of any length", kLongLine + "\n2\t8\n", {{0, 1}}, ""},
    {"text after the label: carriage return, further tab, words, no final line feed",
     "4\t7\r\n5\t7\tcomment\n6\t7 x",
     {{3, 4, 5}},
     ""},
    {"blank lines skipped silently", "\n1\t1\n   \n\r\n2\t1\n\n", {{0, 1}}, ""},
    {"lines without a tab skipped with a warning",
     "1\t1\n2 1\n3\t1\n" + kLongNoTab + "\n",
     {{0, 2}},
     "warning: {file}:2: no tab in '2 1'; expected 'node<TAB>label'; line skipped\n"
     "warning: {file}:4: no tab in '" +
         std::string(40, 'x') + "...'; expected 'node<TAB>label'; line skipped\n"},
    {"a node listed twice stands twice", "1\t5\n1\t5\n2\t6\n1\t6\n", {{0, 0}, {1, 0}}, ""},
    {"numbers beyond int clamp to its range",
     "99999999999999999999\t99999999999999999999\n-99999999999999999999\t-99999999999999999999\n",
     {{INT_MIN}, {INT_MAX - 1}},
     ""},
    {"fields without a number read as 0", "\t3\nx\ty\n0\t3\n", {{-1}, {-1, -1}}, ""},
    {"an empty file", "", {}, ""},
};

TEST_F(GroundTruthFile, ReadsCommunitiesByLabel) {
    for (const ReaderCase& c : kReaderCases) {
        const std::string path = write(c.content);
        // A fresh vector for each row, so that warnings from an earlier row cannot be counted
        // again.
        std::vector<std::string> warnings;
        const Partition partition = readGroundTruth(path, &warnings);
        EXPECT_EQ(membersOf(partition), c.communities) << c.what;
        EXPECT_EQ(asLines(warnings), withPath(c.warnings, path)) << c.what;
    }
}

TEST_F(GroundTruthFile, MissingFileGivesEmptyPartitionAndWarnsOnlyWhenAsked) {
    // The path is only named, not written, so the open fails with ENOENT and the message can be
    // compared in full.
    const std::string path = (dir_ / "community.txt").string();
    {
        std::vector<std::string> warnings;
        EXPECT_TRUE(readGroundTruth(path, &warnings, true).empty());
        EXPECT_EQ(asLines(warnings), "warning: " + path + ": cannot open the ground-truth file: " +
                                         std::strerror(ENOENT) +
                                         "; the NMI is computed against an empty ground truth; "
                                         "give the file with --truth or run where it lies\n");
    }
    {
        std::vector<std::string> warnings;
        EXPECT_TRUE(readGroundTruth(path, &warnings, false).empty());
        EXPECT_TRUE(warnings.empty());
    }
}

TEST_F(GroundTruthFile, DirectoryInPlaceOfTheFileCountsAsMissing) {
    const fs::path path = dir_ / "community.txt";
    fs::create_directory(path);
    std::vector<std::string> warnings;
    EXPECT_TRUE(readGroundTruth(path.string(), &warnings).empty());
    const std::string text = asLines(warnings);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // reason that follows the path is left open.
    EXPECT_EQ(text.rfind("warning: " + path.string() + ": ", 0), 0u) << text;
}

}  // namespace
}  // namespace commpare
