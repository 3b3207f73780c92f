// The streaming network reader against a plain one that splits the whole
// text into lines first: over generated good and bad files, cut into pieces
// anywhere and read from disk in blocks, both give the same adjacency or the
// same message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/input_error.h"
#include "model/network_reader.h"
#include "model/text_fields.h"

namespace commpare {
namespace {

// Appended to the two messages about node order, where the file may simply be in a different
// layout.
const char* const kOtherLayouts =
    "; for an edge list in another layout, see python3 -m commpare convert";

// The whole text split into lines, then read line by line: the plain form of
// the reader's rules.
Network plainParseNetwork(std::string_view text, const std::string& fileName) {
    // Throws on each call, so the code after a failed check can rely on the check, for instance
    // when it dereferences node. Line numbers are 1-based.
    const auto fail = [&fileName](std::size_t line, const std::string& what) {
        throw InputError(printableName(fileName) + ":" + std::to_string(line) + ": " + what);
    };
    // For the two extreme values the message quotes the sign and digits from the field instead of
    // the converted number, so that a number too long for 64 bits is shown as the file has it.
    const auto asWritten = [](std::int64_t value, std::string_view field) {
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
    };
    const std::vector<std::string_view> lines = splitLines(withoutByteOrderMark(text));
    // Blank lines at the end are dropped before the loop, so a blank line met inside it is one
    // with data after it and is an error.
    std::size_t used = lines.size();
    while (used > 0 && isBlank(lines[used - 1])) {
        --used;
    }
    if (used == 0) {
        throw InputError(printableName(fileName) +
                         ": the network file holds no node pair (expected lines "
                         "'node<TAB>neighbour')");
    }
    std::vector<int> offsets{0};
    // Neighbours are kept in 64 bits and unchecked for now, because the highest node is known only
    // after the last line. One entry is added for each line and no line is skipped, so entry e
    // comes from line e + 1.
    std::vector<std::int64_t> raw;
    // 0 means that no node has been read yet, which also makes 1 the only number allowed to come
    // first.
    std::int64_t current = 0;
    for (std::size_t i = 0; i < used; ++i) {
        const std::size_t number = i + 1;
        const std::string_view line = lines[i];
        const std::size_t tab = line.find('\t');
        // A line that holds just a tab gets past this test and is left to the field checks below.
        if (tab == std::string_view::npos) {
            fail(number, isBlank(line)
                             ? "blank line inside the network file"
                             : "no tab in '" + excerpt(line) + "'; expected 'node<TAB>neighbour'");
        }
        const auto node = parseLeadingInteger(line.substr(0, tab));
        // The second field runs to the end of the line, so a weight after another tab is part of
        // it; only the integer at its start is used.
        const auto neighbour = parseLeadingInteger(line.substr(tab + 1));
        if (!node) {
            fail(number, "the node field '" + excerpt(line.substr(0, tab)) + "' holds no number");
        }
        if (!neighbour) {
            fail(number,
                 "the neighbour field '" + excerpt(line.substr(tab + 1)) + "' holds no number");
        }
        if (*node < 1) {
            fail(number, "node number " + asWritten(*node, line.substr(0, tab)) +
                             " is below 1; nodes are numbered from 1");
        }
        // A line either stays with the current node or moves on by exactly one. Nodes 1, 1, 3 fail
        // with the hint that node 2 has no line; nodes 1, 2, 1 fail without it, because going back
        // says nothing about a missing node.
        if (*node != current) {
            if (*node != current + 1) {
                if (current == 0) {
                    fail(number, "the first node is " + asWritten(*node, line.substr(0, tab)) +
                                     "; lines must be grouped by node in the order 1, 2, 3, ..." +
                                     kOtherLayouts);
                }
                std::string hint;
                if (*node > current + 1) {
                    hint = " (node " + std::to_string(current + 1) +
                           " has no line: a file that lists each edge in one direction only "
                           "must list both)";
                }
                fail(number, "node " + asWritten(*node, line.substr(0, tab)) + " follows node " +
                                 std::to_string(current) +
                                 "; lines must be grouped by node in the order 1, 2, 3, ..." +
                                 hint + kOtherLayouts);
            }
            // Closes the previous node's row. The first node has no row before it, and its start
            // is the 0 already there: nodes 1, 1, 2 give the offsets 0, 2, 3, the last one added
            // after the loop.
            if (current > 0) {
                offsets.push_back(static_cast<int>(raw.size()));
            }
            current = *node;
        }
        raw.push_back(*neighbour);
    }
    offsets.push_back(static_cast<int>(raw.size()));
    std::vector<int> list(raw.size());
    for (std::size_t e = 0; e < raw.size(); ++e) {
        if (raw[e] < 1 || raw[e] > current) {
            fail(e + 1, "neighbour " + asWritten(raw[e], lines[e].substr(lines[e].find('\t') + 1)) +
                            " is outside the nodes 1 .. " + std::to_string(current));
        }
        list[e] = static_cast<int>(raw[e] - 1);
    }
    return Network(std::move(offsets), std::move(list));
}

// A reading's outcome: the adjacency, or the message.
struct Outcome {
    std::vector<int> offsets;
    std::vector<int> neighbours;
    // Empty exactly when the reading succeeded; the tests tell accepted from rejected files by it.
    std::string message;
    // Compares all three fields, so a different message counts as a mismatch just like a different
    // adjacency.
    bool operator==(const Outcome&) const = default;
};

template <typename Read>
Outcome outcomeOf(Read read) {
    // Only InputError becomes an outcome. Any other exception leaves this function and fails the
    // test.
    try {
        const Network network = read();
        return {network.offsets(), network.neighbourList(), ""};
    } catch (const InputError& error) {
        return {{}, {}, error.what()};
    }
}

// The cuts must be in ascending order and within the text. For "1\t2\n" with cuts 1 and 3 the
// pieces are "1", "\t2" and "\n". An error may come from a piece or only from finish, and both are
// caught alike.
Outcome piecewise(std::string_view text, const std::vector<std::size_t>& cuts) {
    return outcomeOf([&] {
        NetworkTextReader reader("net.txt");
        std::size_t from = 0;
        for (const std::size_t cut : cuts) {
            reader.feed(text.substr(from, cut - from));
            from = cut;
        }
        reader.feed(text.substr(from));
        return reader.finish();
    });
}

// Files built from the lines that trip a reader: fields with signs, spaces,
// weights and carriage returns, digit runs at and past the lengths where
// numbers stop fitting, blank and tab-only lines, nodes that skip or come
// back, neighbours out of range, missing final line feeds.
class TextGenerator {
  public:
    // One engine with a fixed seed drives all choices, so adding or removing a single draw changes
    // each file that comes after it.
    explicit TextGenerator(std::uint32_t seed) : random_(seed) {}

    std::string file() {
        // Now and then a byte-order mark before the first line, or the
        // start of one (which is text, and refused).
        static const char* const starts[] = {"\xef\xbb\xbf", "\xef\xbb", "\xef"};
        std::string text = chance(8) ? from(starts) : "";
        const int lines = pick(0, 14);
        int node = 1;
        const int nodes = pick(1, 6);
        for (int i = 0; i < lines; ++i) {
            if (chance(8)) {
                text += blank();
            } else if (chance(10)) {
                text += oddLine();
            } else {
                // The node moves on about once in three lines and may not reach the highest
                // number, so a neighbour drawn from 1 to nodes can still lie outside the file's
                // nodes.
                if (chance(3) && node < nodes) {
                    ++node;
                }
                // The odds are kept low for each field because one bad field rejects the whole
                // file; higher odds would leave few files that are accepted.
                text += field(chance(15) ? pick(-2, nodes + 2) : node) + "\t" +
                        field(chance(12) ? pick(-1, nodes + 3) : pick(1, nodes)) + tail();
            }
            text += lineEnd();
        }
        if (!text.empty() && chance(3)) {
            text.pop_back();  // no final line feed, or a lone carriage return at the end
        }
        return text;
    }

    // A file listing each of some random edges in both directions, now and
    // then one entry short or one too many.
    std::string twoWayFile() {
        const int n = pick(1, 7);
        std::vector<std::vector<int>> rows(static_cast<std::size_t>(n));
        // Each edge is entered from both ends. When u equals v the node gets two entries for
        // itself, which still balance.
        for (int k = pick(0, 12); k > 0; --k) {
            const int u = pick(0, n - 1);
            const int v = pick(0, n - 1);
            rows[u].push_back(v);
            rows[v].push_back(u);
        }
        if (chance(3)) {
            // One more entry without its reverse upsets the balance, unless it happens to be a
            // self-loop.
            rows[pick(0, n - 1)].push_back(pick(0, n - 1));
        }
        std::string text;
        for (int v = 0; v < n; ++v) {
            // A node without a line would break the order 1, 2, 3, ... and have the file refused,
            // so an isolated node lists itself, which leaves the balance as it was.
            if (rows[v].empty()) {
                rows[v].push_back(v);
                rows[v].push_back(v);
            }
            std::shuffle(rows[v].begin(), rows[v].end(), random_);
            for (const int w : rows[v]) {
                text += std::to_string(v + 1) + "\t" + std::to_string(w + 1) + "\n";
            }
        }
        return text;
    }

    // Ascending positions strictly inside the text, about one in three, as the piecewise reading
    // needs them. No piece is empty unless the text itself is.
    std::vector<std::size_t> cuts(std::size_t size) {
        std::vector<std::size_t> at;
        for (std::size_t i = 1; i < size; ++i) {
            if (chance(3)) {
                at.push_back(i);
            }
        }
        return at;
    }

  private:
    // Both ends are included, which is why an index into an array is drawn up to its size minus 1.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int oneIn) { return pick(1, oneIn) == 1; }
    template <std::size_t N>
    std::string from(const char* const (&choices)[N]) {
        return choices[pick(0, static_cast<int>(N) - 1)];
    }

    std::string field(int value) {
        // The repeated empty strings are weights: four draws in ten add no prefix. A tab as prefix
        // ends the field early, so a node field "\t3" is read as an empty node followed by the
        // neighbour 3.
        static const char* const prefixes[] = {"", "", "", "", " ", "+", "\t", " +", "-", "\v"};
        static const char* const far[] = {"99999999999999999999",
                                          "-99999999999999999999",
                                          "999999999999999999",
                                          "1000000000000000000",
                                          "2147483647",
                                          "2147483648",
                                          "000000000000000000002",
                                          "-2147483649",
                                          "9999999999999999999",
                                          "9223372036854775808",
                                          "9223372036854775807"};
        if (chance(25)) {
            return from(far);
        }
        if (chance(30)) {
            return "";
        }
        return from(prefixes) + std::to_string(value);
    }
    std::string tail() {
        // The tail sits directly behind the neighbour's digits, so "5" turns neighbour 2 into 25,
        // while "x" and the space must end the number without harm.
        static const char* const tails[] = {"",   "",  "",  "",     "",   "\t0.5",
                                            "\r", "x", " ", "\r\r", "\t", "5"};
        return from(tails);
    }
    std::string blank() {
        static const char* const blanks[] = {"", "", " ", "\t", "\r", " \t ", "\f", "\v\t"};
        return from(blanks);
    }
    std::string oddLine() {
        static const char* const odd[] = {"1 2",
                                          "abc\tdef",
                                          "\x01\xff\t2",
                                          "1\t\x80",
                                          "12345678901234567890123456789012345678901234567890",
                                          "1\t2\t3\t4",
                                          "\t1",
                                          "1\t",
                                          "-0\t1",
                                          "0\t0"};
        return from(odd);
    }
    std::string lineEnd() { return chance(6) ? "\r\n" : "\n"; }

    std::mt19937 random_;
};

// Entry v to w adds one to the pair (v, w) and takes one from (w, v), so all sums are 0 exactly
// when both directions are listed equally often. Two entries one way and one back leave 1 and -1.
// A self-loop cancels itself.
bool listsEveryEntryBothWays(const Network& network) {
    std::map<std::pair<int, int>, int> balance;
    for (int v = 0; v < network.nodeCount(); ++v) {
        for (const int w : network.neighbours(v)) {
            ++balance[{v, w}];
            --balance[{w, v}];
        }
    }
    for (const auto& [pair, count] : balance) {
        if (count != 0) {
            return false;
        }
    }
    return true;
}

TEST(StreamingNetworkReader, MatchesThePlainReaderOnGeneratedFilesCutAnywhere) {
    TextGenerator generator(2024);
    int accepted = 0;
    int rejected = 0;
    for (int round = 0; round < 6000; ++round) {
        // One file in four comes from the two-way generator. The line generator rarely gives a
        // balanced network, so without this the check on asymmetry would seldom see one.
        const std::string text = round % 4 == 3 ? generator.twoWayFile() : generator.file();
        SCOPED_TRACE(testing::PrintToString(text));
        // The plain reader's outcome is the yardstick; the whole text, random pieces and single
        // bytes must each reproduce it.
        const Outcome plain = outcomeOf([&] { return plainParseNetwork(text, "net.txt"); });
        ASSERT_EQ(outcomeOf([&] { return parseNetwork(text, "net.txt"); }), plain);
        ASSERT_EQ(piecewise(text, generator.cuts(text.size())), plain);
        // A cut at each position separates the bytes of a mark, the two characters of a line end
        // and the digits of a number, so whatever the reader carries between pieces is put to the
        // test.
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < text.size(); ++i) {
            everyByte.push_back(i);
        }
        ASSERT_EQ(piecewise(text, everyByte), plain);
        if (plain.message.empty()) {
            ++accepted;
            const Network network = parseNetwork(text, "net.txt");
            // A warning must be absent exactly when the independent count finds each entry matched
            // by its reverse.
            EXPECT_EQ(!asymmetryWarning(network, "net.txt").has_value(),
                      listsEveryEntryBothWays(network));
        } else {
            ++rejected;
        }
    }
    // Both kinds are well represented.
    EXPECT_GT(accepted, 1000);
    // The standard does not fix the numbers uniform_int_distribution draws from a seed, so the
    // split can differ between libraries. The test therefore asks for a floor and not for exact
    // counts.
    EXPECT_GT(rejected, 1000);
}

// A line without an end is refused once it is longer than the limit, however
// the pieces come: a pipe from /dev/zero must not fill the memory.
TEST(StreamingNetworkReader, RefusesALineLongerThanTheLimit) {
    const std::string piece(std::size_t{1} << 20, '7');
    NetworkTextReader reader("net.txt");
    reader.feed("1\t2\n2\t");
    std::string message;
    try {
        // The bound is inclusive, so the loop feeds one piece more than the limit holds. With the
        // 67108864 bytes of the message, that is up to 65 pieces of 1048576 bytes.
        for (std::size_t fed = 0; fed <= NetworkTextReader::kMaxLineLength; fed += piece.size()) {
            reader.feed(piece);
        }
        ADD_FAILURE() << "the long line was taken";
    } catch (const InputError& error) {
        message = error.what();
    }
    EXPECT_EQ(message,
              "net.txt:2: the line is longer than 67108864 bytes without a line end; a "
              "line is 'node<TAB>neighbour'");
}

// A file that exists as long as the object, so its path must not be used after the object goes out
// of scope.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& text) {
        // A writable array, because mkstemp puts the chosen name in place of the X characters. It
        // also creates the file; the descriptor is closed and the stream opens the file again by
        // name.
        char name[] = "/tmp/commpare_network_XXXXXX";
        const int descriptor = ::mkstemp(name);
        EXPECT_GE(descriptor, 0);
        ::close(descriptor);
        path_ = name;
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TemporaryFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Files of several megabytes, read from disk in blocks: lines and a long line
// (a weight of three million digits) straddle the block boundaries.
TEST(StreamingNetworkReader, FilesReadInBlocksGiveWhatTheirTextGives) {
    // Each node lists its successor and its predecessor on the ring. Node 1 gets 2 and (1 + n - 2)
    // % n + 1 = n, and node n gets 1 and n - 1, so the numbers stay within 1 to n. Each seventh
    // node has a carriage return before a line feed.
    std::string ring;
    const int n = 300000;
    for (int v = 1; v <= n; ++v) {
        ring += std::to_string(v) + "\t" + std::to_string(v % n + 1) + (v % 7 == 0 ? "\r\n" : "\n");
        ring += std::to_string(v) + "\t" + std::to_string((v + n - 2) % n + 1) + "\n";
    }
    const std::string longWeight = "\t" + std::string(3000000, '7');
    // The rows try trailing blank lines, a missing last line feed, a line feed put in halfway, the
    // long weight, a text cut off and followed by a long run of spaces, and a neighbour n + 1 in
    // the last line. In the weight row, substr(3) drops the "1\t2" that was written in front
    // again.
    const std::string cases[] = {
        ring,
        ring + "\n \n\r\n",
        ring.substr(0, ring.size() - 1),
        ring.substr(0, ring.size() / 2) + "\n" + ring.substr(ring.size() / 2),
        "1\t2" + longWeight + ring.substr(3),
        ring.substr(0, 1500000) + "1\t" + std::string(2500000, ' ') + "x\n",
        ring + std::to_string(n) + "\t" + std::to_string(n + 1) + "\n",
    };
    for (const std::string& text : cases) {
        const TemporaryFile file(text);
        // The plain reader gets the temporary file's path as its name, since the messages contain
        // it and must match to the letter.
        const Outcome plain = outcomeOf([&] { return plainParseNetwork(text, file.path()); });
        EXPECT_EQ(outcomeOf([&] { return readNetwork(file.path()); }), plain) << plain.message;
    }
}

}  // namespace
}  // namespace commpare

namespace commpare {
namespace {

// A named pipe in a folder of its own, removed when it goes.
class NamedPipe {
  public:
    NamedPipe() {
        char pattern[] = "/tmp/commpare_fifo_XXXXXX";
        // mkdtemp fills in the pattern itself, so the array then holds the folder's name. An empty
        // string records a failure, and the pipe is then not created.
        folder_ = ::mkdtemp(pattern) != nullptr ? pattern : "";
        name_ = folder_ + "/net.fifo";
        ok_ = !folder_.empty() && ::mkfifo(name_.c_str(), 0600) == 0;
    }
    // The destructor removes the pipe and its folder, so a copy would take them away from under
    // the other object.
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;
    ~NamedPipe() {
        ::unlink(name_.c_str());
        ::rmdir(folder_.c_str());
    }
    bool ok() const { return ok_; }
    const std::string& name() const { return name_; }

  private:
    std::string folder_;
    std::string name_;
    bool ok_ = false;
};

// Three nodes that each list the other two: six lines of four bytes. The edge count of 6 in the
// tests is therefore the number of entries, with both directions counted.
constexpr std::string_view kTriangle = "1\t2\n1\t3\n2\t1\n2\t3\n3\t1\n3\t2\n";

// Without a writer the reader says so once and waits; the text that comes
// once a writer opens the pipe is read whole.
TEST(NetworkPipe, WithoutAWriterTheReaderSaysItWaitsThenReadsWhatComes) {
    NamedPipe pipe;
    ASSERT_TRUE(pipe.ok());
    // The callback runs on the reader's thread while this one polls the counter, so it has to be
    // atomic.
    std::atomic<int> waits{0};
    // The async policy is needed: a deferred call would start only at get(), and the loop below
    // would wait for it forever. The lambda holds references to the pipe and the counter, which
    // are declared first and so outlive the future.
    auto read = std::async(std::launch::async, [&] {
        return readNetwork(pipe.name(), WeightColumn::Ignored, nullptr, [&] { ++waits; });
    });
    // The writer is opened only after the callback has run, so the reader is sure to have started
    // on a pipe without one.
    while (waits == 0) {
        std::this_thread::yield();
    }
    const int writer = ::open(pipe.name().c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, kTriangle.data(), kTriangle.size()),
              static_cast<ssize_t>(kTriangle.size()));
    ::close(writer);
    // Closing the writer gives the reader its end of file. get() waits for the result and would
    // throw here whatever the reader threw.
    const Network network = read.get();
    EXPECT_EQ(network.nodeCount(), 3);
    EXPECT_EQ(network.edgeCount(), 6);
    EXPECT_EQ(waits, 1);
}

// A writer that holds the pipe already: no word of waiting, and the text is
// read from its first byte.
TEST(NetworkPipe, AWriterAlreadyThereIsNotWaitedFor) {
    NamedPipe pipe;
    ASSERT_TRUE(pipe.ok());
    // Open for reading and writing, the pipe has a writer without blocking.
    const int writer = ::open(pipe.name().c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    // The text is put in the pipe before the reader starts, so bytes lost while it checks for a
    // writer would show up as a wrong edge count.
    ASSERT_EQ(::write(writer, kTriangle.data(), kTriangle.size()),
              static_cast<ssize_t>(kTriangle.size()));
    std::atomic<int> waits{0};
    auto read = std::async(std::launch::async, [&] {
        return readNetwork(pipe.name(), WeightColumn::Ignored, nullptr, [&] { ++waits; });
    });
    // Once the reader has taken the text, the writer leaves and the reader
    // meets the end.
    int waiting = 1;
    // FIONREAD gives the bytes still unread. Closing earlier could leave the pipe without a writer
    // before the reader has opened it, and the data would be lost with the last descriptor.
    while (waiting > 0 && ::ioctl(writer, FIONREAD, &waiting) == 0) {
        std::this_thread::yield();
    }
    ::close(writer);
    EXPECT_EQ(read.get().edgeCount(), 6);
    EXPECT_EQ(waits, 0);
}

}  // namespace
}  // namespace commpare
