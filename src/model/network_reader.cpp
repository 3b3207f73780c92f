#include "model/network_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/input_error.h"
#include "model/listed_both_ways.h"
#include "model/text_fields.h"

namespace commpare {

namespace {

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

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Up to 18 digits from position i of text, which can never overflow. Stops at
// the first other character, at the end of the text, or after 18 digits;
// returns how many it took.
std::size_t shortDigitRun(const char* text, std::size_t i, std::size_t size, std::int64_t& value) {
    const std::size_t start = i;
    value = 0;
    while (i < size && i - start < 18 && isDigit(text[i])) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    return i - start;
}

constexpr std::size_t kReadBlock = std::size_t{1} << 20;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The shortest text that reads back as the same double.
std::string shortestText(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

std::optional<std::string> weightFault(double weight, const std::string& shown) {
    if (std::isnan(weight) || std::isinf(weight)) {
        return "weight " + shown +
               " is not a finite number; weights must be finite numbers above 0";
    }
    if (weight <= 0.0) {
        return "weight " + shown + " is not above 0; weights must be finite numbers above 0";
    }
    return std::nullopt;
}

double readWeightField(std::string_view field) {
    std::size_t begin = 0;
    std::size_t end = field.size();
    while (begin < end && isSpace(field[begin])) {
        ++begin;
    }
    while (end > begin && isSpace(field[end - 1])) {
        --end;
    }
    const std::string_view number = field.substr(begin, end - begin);
    if (number.empty()) {
        throw InputError("the weight field is empty; expected 'node<TAB>neighbour<TAB>weight'");
    }
    // from_chars takes no plus sign; a minus sign it takes, and the sign test
    // below refuses it.
    const std::size_t start = number.front() == '+' && number.size() > 1 ? 1 : 0;
    double weight = 0.0;
    const auto result =
        std::from_chars(number.data() + start, number.data() + number.size(), weight);
    const std::string shown = "'" + excerpt(number) + "'";
    if (result.ec == std::errc::result_out_of_range &&
        result.ptr == number.data() + number.size()) {
        const bool tiny = std::strtod(std::string(number).c_str(), nullptr) == 0.0;
        throw InputError(
            "weight " + shown +
            (tiny ? " is too small for a double and reads as 0" : " is too large for a double") +
            "; weights must be finite numbers above 0");
    }
    if (result.ec != std::errc() || result.ptr != number.data() + number.size() ||
        (start == 1 && (number[1] == '-' || number[1] == '+'))) {
        throw InputError("the weight field " + shown + " is not a number");
    }
    if (auto fault = weightFault(weight, shown)) {
        throw InputError(*fault);
    }
    return weight;
}

NetworkTextReader::NetworkTextReader(std::string fileName, WeightColumn weights)
    : fileName_(std::move(fileName)), readWeights_(weights == WeightColumn::Read) {}

void NetworkTextReader::reserveEntries(std::size_t entries) {
    const std::size_t bound =
        std::min<std::size_t>(entries, static_cast<std::size_t>(INT32_MAX) + 1);
    neighbours_.reserve(bound);
    if (readWeights_) {
        weights_.reserve(bound);
    }
}

void NetworkTextReader::addWeight(std::string_view line, std::size_t tab) {
    const std::size_t second = line.find('\t', tab + 1);
    if (second == std::string_view::npos) {
        fail("no weight: expected 'node<TAB>neighbour<TAB>weight' under --weights");
    }
    try {
        weights_.push_back(readWeightField(line.substr(second + 1)));
    } catch (const InputError& error) {
        fail(error.what());
    }
}

void NetworkTextReader::fail(const std::string& what) const {
    throw InputError(printableName(fileName_) + ":" + std::to_string(lineNumber_) + ": " + what);
}

void NetworkTextReader::feed(std::string_view bytes) {
    // A byte-order mark before the first line is skipped, however the
    // pieces cut it; bytes that only began like one are text.
    static constexpr std::string_view kMark = "\xef\xbb\xbf";
    while (markBytesSeen_ < kMark.size() && !bytes.empty()) {
        if (bytes.front() != kMark[markBytesSeen_]) {
            const std::size_t seen = std::exchange(markBytesSeen_, kMark.size());
            feedText(kMark.substr(0, seen));
            break;
        }
        ++markBytesSeen_;
        bytes.remove_prefix(1);
    }
    feedText(bytes);
}

void NetworkTextReader::feedText(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (!unfinishedLine_.empty()) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            unfinishedLine_.append(bytes);
            checkLineLength();
            return;
        }
        unfinishedLine_.append(bytes.substr(0, end));
        std::string_view line = unfinishedLine_;
        if (line.back() == '\r') {
            line.remove_suffix(1);
        }
        readLine(line);
        unfinishedLine_.clear();
        bytes.remove_prefix(end + 1);
    }
    unfinishedLine_.assign(bytes.substr(readLines(bytes)));
    checkLineLength();
}

void NetworkTextReader::checkLineLength() {
    if (unfinishedLine_.size() > kMaxLineLength) {
        lineNumber_ += 1;
        fail("the line is longer than " + std::to_string(kMaxLineLength) +
             " bytes without a line end; a line is 'node<TAB>neighbour'");
    }
}

std::size_t NetworkTextReader::readLines(std::string_view bytes) {
    const char* text = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t start = 0;
    while (start < size) {
        // The common line, "<digits><TAB><digits>" and a line end, read in
        // one pass; anything else goes the general way below.
        std::int64_t node;
        std::int64_t neighbour;
        std::size_t i = start + shortDigitRun(text, start, size, node);
        if (i > start && i < size && text[i] == '\t') {
            const std::size_t tab = i - start;
            const std::size_t taken = shortDigitRun(text, i + 1, size, neighbour);
            const std::size_t end = i + 1 + taken;
            i = end;
            if (readWeights_) {
                // "<digits><TAB><digits><TAB>weight": the weight to the line end.
                const void* lineFeed = taken > 0 && i < size && text[i] == '\t'
                                           ? std::memchr(text + i, '\n', size - i)
                                           : nullptr;
                if (lineFeed != nullptr) {
                    const auto lineEnd =
                        static_cast<std::size_t>(static_cast<const char*>(lineFeed) - text);
                    std::string_view line = bytes.substr(start, lineEnd - start);
                    if (line.back() == '\r') {
                        line.remove_suffix(1);
                    }
                    ++lineNumber_;
                    if (blankLineNumber_ != 0) {
                        lineNumber_ = blankLineNumber_;
                        fail(blankLineFault_);
                    }
                    addPair(line, tab, node, neighbour);
                    addWeight(line, tab);
                    start = lineEnd + 1;
                    continue;
                }
            } else if (taken > 0 && i < size && text[i] == '\r') {
                ++i;
            }
            if (!readWeights_ && taken > 0 && i < size && text[i] == '\n') {
                ++lineNumber_;
                if (blankLineNumber_ != 0) {
                    lineNumber_ = blankLineNumber_;
                    fail(blankLineFault_);
                }
                addPair(bytes.substr(start, end - start), tab, node, neighbour);
                start = i + 1;
                continue;
            }
        }
        const void* lineFeed = std::memchr(text + start, '\n', size - start);
        if (lineFeed == nullptr) {
            break;
        }
        const auto end = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - text);
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        readLine(line);
        start = end + 1;
    }
    return std::min(start, size);
}

void NetworkTextReader::readLine(std::string_view line) {
    ++lineNumber_;
    if (isBlank(line)) {
        // Blank lines are accepted at the end of the file only: the first one
        // is a fault once a line with content follows it.
        if (blankLineNumber_ == 0) {
            blankLineNumber_ = lineNumber_;
            const std::size_t tab = line.find('\t');
            blankLineFault_ =
                tab == std::string_view::npos
                    ? "blank line inside the network file"
                    : "the node field '" + excerpt(line.substr(0, tab)) + "' holds no number";
        }
        return;
    }
    if (blankLineNumber_ != 0) {
        lineNumber_ = blankLineNumber_;
        fail(blankLineFault_);
    }
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
        fail("no tab in '" + excerpt(line) + "'; expected 'node<TAB>neighbour'");
    }
    const auto node = parseLeadingInteger(line.substr(0, tab));
    const auto neighbour = parseLeadingInteger(line.substr(tab + 1));
    if (!node) {
        fail("the node field '" + excerpt(line.substr(0, tab)) + "' holds no number");
    }
    if (!neighbour) {
        fail("the neighbour field '" + excerpt(line.substr(tab + 1)) + "' holds no number");
    }
    checkAfterNumbers(line, tab);
    addPair(line, tab, *node, *neighbour);
    if (readWeights_) {
        addWeight(line, tab);
    }
}

namespace {

// Where the text after a field's number begins: past white space, a sign and
// the digits.
std::size_t afterNumber(std::string_view field) {
    bool negative;
    std::size_t i = skipSpaceAndSign(field, negative);
    while (i < field.size() && isDigit(field[i])) {
        ++i;
    }
    return i;
}

}  // namespace

void NetworkTextReader::checkAfterNumbers(std::string_view line, std::size_t tab) {
    // The node field ends at the tab; the neighbour field, without weights,
    // runs to the line end, and what follows its number after white space is
    // a further column. With weights it ends at the second tab.
    const std::string_view nodeField = line.substr(0, tab);
    std::string_view neighbourField = line.substr(tab + 1);
    if (readWeights_) {
        neighbourField = neighbourField.substr(0, neighbourField.find('\t'));
    }
    const std::size_t nodeEnd = afterNumber(nodeField);
    const std::size_t neighbourEnd = afterNumber(neighbourField);
    const char* field = nullptr;
    std::string_view text;
    if (!isBlank(nodeField.substr(nodeEnd))) {
        field = "node";
        text = nodeField;
    } else if (readWeights_ ? !isBlank(neighbourField.substr(neighbourEnd))
                            : neighbourEnd < neighbourField.size() &&
                                  !isSpace(neighbourField[neighbourEnd])) {
        field = "neighbour";
        text = neighbourField;
    }
    if (field == nullptr) {
        return;
    }
    const std::string what = std::string("the ") + field + " field '" + excerpt(text) +
                             "' holds more than a whole number";
    if (readWeights_) {
        fail(what + "; expected 'node<TAB>neighbour<TAB>weight'");
    }
    if (trailingTextLines_++ == 0) {
        trailingTextLine_ = lineNumber_;
        trailingText_ = what;
    }
}

std::optional<std::string> NetworkTextReader::trailingTextWarning() const {
    if (trailingTextLines_ == 0) {
        return std::nullopt;
    }
    return printableName(fileName_) + ":" + std::to_string(trailingTextLine_) + ": " +
           trailingText_ + "; the text after the number is ignored" +
           (trailingTextLines_ > 1 ? " (" + std::to_string(trailingTextLines_) + " lines like this)"
                                   : std::string()) +
           "; a line is 'node<TAB>neighbour'";
}

namespace {

// The end of every grouping error: where an edge list of any other layout
// becomes a network file.
constexpr const char* kOtherLayouts =
    "; for an edge list in another layout, see python3 -m commpare convert";

}  // namespace

void NetworkTextReader::addPair(std::string_view line, std::size_t tab, std::int64_t node,
                                std::int64_t neighbour) {
    if (node < 1) {
        fail("node number " + numberAsWritten(node, line.substr(0, tab)) +
             " is below 1; nodes are numbered from 1");
    }
    if (node != currentNode_) {
        if (node != currentNode_ + 1) {
            if (currentNode_ == 0) {
                fail("the first node is " + numberAsWritten(node, line.substr(0, tab)) +
                     "; lines must be grouped by node in the order 1, 2, 3, ..." + kOtherLayouts);
            }
            std::string hint;
            if (node > currentNode_ + 1) {
                // A node without lines is what a file listing each edge one
                // way only looks like.
                hint = " (node " + std::to_string(currentNode_ + 1) +
                       " has no line: a file that lists each edge in one direction only "
                       "must list both)";
            }
            fail("node " + numberAsWritten(node, line.substr(0, tab)) + " follows node " +
                 std::to_string(currentNode_) +
                 "; lines must be grouped by node in the order 1, 2, 3, ..." + hint +
                 kOtherLayouts);
        }
        if (currentNode_ > 0) {
            offsets_.push_back(static_cast<int>(neighbours_.size()));
        }
        currentNode_ = node;
        if (currentNode_ > INT32_MAX - 1) {
            fail("too many nodes");
        }
    }
    // Whether a neighbour names a node is known only at the end of the file;
    // one below 1 or beyond int never does, and the first such one keeps its
    // text for the message.
    if (neighbour >= 1 && neighbour <= INT32_MAX) {
        neighbours_.push_back(static_cast<int>(neighbour - 1));
    } else {
        if (firstFarLine_ == 0) {
            firstFarLine_ = lineNumber_;
            firstFarNumber_ = numberAsWritten(neighbour, line.substr(tab + 1));
        }
        neighbours_.push_back(-1);
    }
    if (neighbours_.size() > static_cast<std::size_t>(INT32_MAX)) {
        fail("too many node pairs");
    }
}

Network NetworkTextReader::finish() {
    if (markBytesSeen_ < 3) {
        // The whole text is a start of a byte-order mark: it is text.
        const std::size_t seen = std::exchange(markBytesSeen_, 3);
        feedText(std::string_view("\xef\xbb\xbf").substr(0, seen));
    }
    if (!unfinishedLine_.empty()) {
        const std::string last = std::move(unfinishedLine_);
        unfinishedLine_.clear();
        readLine(last);  // a last line without its line feed keeps a carriage return
    }
    if (currentNode_ == 0) {
        throw InputError(printableName(fileName_) +
                         ": the network file holds no node pair (expected lines "
                         "'node<TAB>neighbour')");
    }
    offsets_.push_back(static_cast<int>(neighbours_.size()));

    // Every line up to the last pair is one adjacency entry, so entry e comes
    // from line e + 1.
    const std::int64_t nodeCount = currentNode_;
    for (std::size_t e = 0; e < neighbours_.size(); ++e) {
        const int w = neighbours_[e];
        if (w < 0 || w >= nodeCount) {
            lineNumber_ = e + 1;
            fail("neighbour " + (w < 0 ? firstFarNumber_ : std::to_string(w + 1)) +
                 " is outside the nodes 1 .. " + std::to_string(nodeCount));
        }
    }
    Network network(std::move(offsets_), std::move(neighbours_), std::move(weights_));
    if (auto fault = totalWeightFault(network)) {
        throw InputError(printableName(fileName_) + ": " + *fault);
    }
    return network;
}

Network parseNetwork(std::string_view text, const std::string& fileName, WeightColumn weights) {
    NetworkTextReader reader(fileName, weights);
    reader.reserveEntries(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    reader.feed(text);
    return reader.finish();
}

Network readNetwork(const std::string& fileName, WeightColumn weights,
                    std::vector<std::string>* warnings,
                    const std::function<void()>& waitingForWriter) {
    const std::string shownName = printableName(fileName);
    std::error_code ec;
    if (std::filesystem::is_directory(fileName, ec)) {
        throw InputError(shownName + ": cannot read the network file: it is a directory");
    }
    checkReadableKind(fileName, "network file");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openForReading(fileName, waitingForWriter),
                                                         &std::fclose);
    if (!file) {
        throw InputError(shownName + ": cannot open the network file: " + std::strerror(errno));
    }
    const auto readFailure = [&shownName] {
        return InputError(shownName + ": cannot read the network file: " + std::strerror(errno));
    };
    struct stat status;
    const bool regular = ::fstat(::fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode);
    // A small file is read in a block of its own size (one more byte finds its
    // end), not in a block of a megabyte.
    const std::size_t blockSize =
        regular
            ? std::min(kReadBlock, static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 1)
            : kReadBlock;
    std::unique_ptr<char[]> block(new char[blockSize]);
    std::size_t got;
    NetworkTextReader reader(fileName, weights);

    // A regular file is read twice: once to count its line feeds, which bound
    // its entries, so that the adjacency is allocated once; once to parse it.
    // Like this a file that fails to read is refused before any of its lines.
    if (regular) {
        std::size_t lineFeeds = 0;
        while ((got = std::fread(block.get(), 1, blockSize, file.get())) > 0) {
            lineFeeds += static_cast<std::size_t>(std::count(block.get(), block.get() + got, '\n'));
        }
        if (std::ferror(file.get())) {
            throw readFailure();
        }
        if (std::fseek(file.get(), 0, SEEK_SET) != 0) {
            throw readFailure();
        }
        reader.reserveEntries(lineFeeds + 1);
    }
    while ((got = std::fread(block.get(), 1, blockSize, file.get())) > 0) {
        reader.feed(std::string_view(block.get(), got));
    }
    if (std::ferror(file.get())) {
        throw readFailure();
    }
    Network network = reader.finish();
    if (auto warning = reader.trailingTextWarning(); warning && warnings != nullptr) {
        warnings->push_back(std::move(*warning));
    }
    return network;
}

}  // namespace commpare

namespace commpare {

std::optional<std::string> asymmetryWarning(const Network& network, const std::string& fileName) {
    if (network.symmetric()) {
        return std::nullopt;  // every entry in range and matched by its reverse as often
    }
    const BothWays both = matchBothWays(network.offsets(), network.neighbourList(), false);
    const std::int64_t unmatched = both.unmatched;
    const std::int64_t firstEntry = both.firstUnmatched;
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

namespace commpare {

std::optional<std::string> weightAsymmetryWarning(const Network& network,
                                                  const std::string& fileName) {
    if (!network.weighted()) {
        return std::nullopt;
    }
    const int n = network.nodeCount();
    const std::vector<int>& offsets = network.offsets();
    const std::vector<int>& list = network.neighbourList();
    const std::vector<double>& weights = network.weightList();
    // The entries into each node by counting sort, as (source, weight, entry).
    struct Link {
        int other;
        double weight;
        int entry;
    };
    std::vector<int> start(static_cast<std::size_t>(n) + 1, 0);
    for (const int w : list) {
        if (w >= 0 && w < n) {
            ++start[w + 1];
        }
    }
    for (int v = 0; v < n; ++v) {
        start[v + 1] += start[v];
    }
    std::vector<Link> incoming(static_cast<std::size_t>(start[n]));
    std::vector<int> next(start.begin(), start.end() - 1);
    for (int u = 0; u < n; ++u) {
        for (int e = offsets[u]; e < offsets[u + 1]; ++e) {
            const int w = list[e];
            if (w >= 0 && w < n) {
                incoming[next[w]++] = {u, weights[e], e};
            }
        }
    }

    // Node v's own entries and its incoming ones, both sorted by partner and
    // weight: a partner listed as often both ways whose weights differ is a
    // link with two weights. Each such link is seen from its smaller end.
    const auto byPartnerAndWeight = [](const Link& a, const Link& b) {
        return a.other != b.other ? a.other < b.other : a.weight < b.weight;
    };
    std::vector<Link> outgoing;
    std::int64_t differing = 0;
    std::int64_t firstEntry = -1;
    int firstReverseEntry = -1;
    for (int v = 0; v < n; ++v) {
        outgoing.clear();
        for (int e = offsets[v]; e < offsets[v + 1]; ++e) {
            outgoing.push_back({list[e], weights[e], e});
        }
        std::sort(outgoing.begin(), outgoing.end(), byPartnerAndWeight);
        const auto in = incoming.begin() + start[v];
        const auto inEnd = incoming.begin() + start[v + 1];
        std::sort(in, inEnd, byPartnerAndWeight);
        auto out = outgoing.begin();
        auto into = in;
        while (out != outgoing.end() && into != inEnd) {
            if (out->other < into->other) {
                ++out;
                continue;
            }
            if (into->other < out->other) {
                ++into;
                continue;
            }
            const int partner = out->other;
            auto outGroup = out;
            auto inGroup = into;
            while (out != outgoing.end() && out->other == partner) {
                ++out;
            }
            while (into != inEnd && into->other == partner) {
                ++into;
            }
            if (partner <= v || out - outGroup != into - inGroup) {
                continue;  // counted from the smaller end, or one-way entries
            }
            for (auto a = outGroup, b = inGroup; a != out; ++a, ++b) {
                if (a->weight != b->weight) {
                    ++differing;
                    int outFirst = INT32_MAX;
                    int inFirst = INT32_MAX;
                    for (auto x = outGroup; x != out; ++x) {
                        outFirst = std::min(outFirst, x->entry);
                    }
                    for (auto x = inGroup; x != into; ++x) {
                        inFirst = std::min(inFirst, x->entry);
                    }
                    if (firstEntry < 0 || outFirst < firstEntry) {
                        firstEntry = outFirst;
                        firstReverseEntry = inFirst;
                    }
                    break;
                }
            }
        }
    }
    if (differing == 0) {
        return std::nullopt;
    }
    const int u = static_cast<int>(std::upper_bound(offsets.begin(), offsets.end(), firstEntry) -
                                   offsets.begin() - 1);
    const int v = list[firstEntry];
    // Blank lines are allowed only at the end, so entry k stands on line k + 1.
    return printableName(fileName) + ": " + std::to_string(differing) +
           (differing == 1 ? " link has" : " links have") +
           " a different weight in each direction (first: line " + std::to_string(firstEntry + 1) +
           ", node " + std::to_string(u + 1) + " lists " + std::to_string(v + 1) + " with weight " +
           shortestText(weights[firstEntry]) + ", line " + std::to_string(firstReverseEntry + 1) +
           " lists it back with weight " + shortestText(weights[firstReverseEntry]) +
           "); each direction counts its own weight";
}

}  // namespace commpare
