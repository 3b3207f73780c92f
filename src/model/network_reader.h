#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/network.h"

namespace commpare {

// Whether the third column of each network line is read as the weight of its
// adjacency entry, or ignored as the format always has.
enum class WeightColumn { Ignored, Read };

// Why a weight cannot weigh a link (it must be a finite number above 0), or
// nothing when it can. Names the weight as `shown`.
std::optional<std::string> weightFault(double weight, const std::string& shown);

// The weight written in a third column: a decimal or exponent number with
// optional white space around it. Throws InputError with the fault alone (no
// file or line) for text, a missing number, a value outside the doubles, or a
// weight that weightFault refuses.
double readWeightField(std::string_view field);

// Builds a Network from the text of a network file: one "node<TAB>neighbour"
// pair per line, 1-based, grouped by node in the order 1, 2, 3, ... Each field
// is read as atoi reads it; what follows the digits (a weight after a second
// tab, a carriage return) is ignored, unless the weight column is read: then
// the text after the second tab of every line must be its weight. Self-loops and repeated pairs are
// kept. Blank lines are accepted only at the end of the file. Any other fault throws InputError
// "<file>:<line>: <problem>".
Network parseNetwork(std::string_view text, const std::string& fileName,
                     WeightColumn weights = WeightColumn::Ignored);

// Reads the file and parses it as above, streaming it through a
// NetworkTextReader in blocks: the file is never held whole, and a regular
// file is counted first so that the adjacency is allocated once at its final
// size. An unreadable file, or one that is neither a regular file nor a pipe,
// throws InputError. The reader's warning (trailingTextWarning) is added to
// `warnings` when given. A pipe that no process has open for writing calls
// `waitingForWriter`, when given, once before the read waits for a writer
// (see openForReading).
Network readNetwork(const std::string& fileName, WeightColumn weights = WeightColumn::Ignored,
                    std::vector<std::string>* warnings = nullptr,
                    const std::function<void()>& waitingForWriter = {});

// The parser behind parseNetwork and readNetwork, fed the text in pieces cut
// anywhere (inside a line, between a carriage return and its line feed): the
// pieces of one text give the same Network or the same InputError however
// they are cut. Only the line being read is kept besides the adjacency.
class NetworkTextReader {
  public:
    explicit NetworkTextReader(std::string fileName, WeightColumn weights = WeightColumn::Ignored);

    // Room for this many adjacency entries, ahead of the first feed: an
    // upper bound saves the adjacency from growing by copies.
    void reserveEntries(std::size_t entries);

    // The next bytes of the text. Throws InputError at the first line that
    // shows a fault (the neighbour range is checked by finish).
    void feed(std::string_view bytes);

    // The end of the text: checks what only the whole file shows and
    // returns the Network. Call once, after the last feed.
    Network finish();

    // A line's fields hold text right after their numbers ('2abc', a NUL
    // byte), which atoi reading ignores: the warning naming the first such
    // line and the count, or nothing. With weights such a line is refused.
    std::optional<std::string> trailingTextWarning() const;

    // No line may be longer (a file without line ends, such as /dev/zero
    // through a pipe, would otherwise fill the memory).
    static constexpr std::size_t kMaxLineLength = std::size_t{1} << 26;

  private:
    // The complete lines at the start of bytes; returns where the unfinished
    // last line begins.
    std::size_t readLines(std::string_view bytes);
    void feedText(std::string_view bytes);
    void checkLineLength();
    void readLine(std::string_view line);
    void checkAfterNumbers(std::string_view line, std::size_t tab);
    void addPair(std::string_view line, std::size_t tab, std::int64_t node, std::int64_t neighbour);
    void addWeight(std::string_view line, std::size_t tab);
    [[noreturn]] void fail(const std::string& what) const;

    std::string fileName_;
    bool readWeights_ = false;
    std::vector<double> weights_;        // one per entry when weights are read
    std::size_t lineNumber_ = 0;         // lines read so far
    std::int64_t currentNode_ = 0;       // 1-based; 0 before the first pair
    std::vector<int> offsets_{0};        // finished nodes
    std::vector<int> neighbours_;        // 0-based, or -1 for a number beyond int
    std::string unfinishedLine_;         // a line cut by the end of a piece
    std::string blankLineFault_;         // the first blank line's fault, if any yet
    std::size_t blankLineNumber_ = 0;    // ... and its line (0: none pending)
    std::size_t firstFarLine_ = 0;       // first neighbour below 1 or beyond int
    std::string firstFarNumber_;         // ... as its message writes it
    std::size_t markBytesSeen_ = 0;      // of a byte-order mark at the start; 3: decided
    std::size_t trailingTextLines_ = 0;  // lines with text after a field's number
    std::size_t trailingTextLine_ = 0;   // ... the first of them
    std::string trailingText_;           // ... and what is wrong with it
};

}  // namespace commpare

namespace commpare {

// A warning when the adjacency is not symmetric: some node u lists v more
// often than v lists u. Every objective counts an edge from both of its ends,
// so a file that lists edges one way gives wrong values. Names the count of
// entries without a reverse entry and the first of them with its line. O(T).
std::optional<std::string> asymmetryWarning(const Network& network, const std::string& fileName);

// A warning when a weighted network gives some links a different weight in
// each direction: the links listed as often both ways whose weights, sorted,
// differ. Names their count and the first of them (by its first line), with
// both weights. O(T log degree).
std::optional<std::string> weightAsymmetryWarning(const Network& network,
                                                  const std::string& fileName);

}  // namespace commpare
