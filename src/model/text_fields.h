#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace commpare {

// The decimal digits at the start of a text: their value, saturated at
// `limit`, and how many characters they took.
struct DigitRun {
    std::uint64_t value = 0;
    std::size_t length = 0;
    bool saturated = false;
};
DigitRun scanDigits(std::string_view text, std::uint64_t limit);

// Where the digits of a number begin: after leading white space and an
// optional sign. `negative` tells which sign was given.
std::size_t skipSpaceAndSign(std::string_view text, bool& negative);

// Reads a decimal integer the way atoi does: leading white space, an optional
// sign, then digits up to the first other character; what follows is ignored.
// Returns nothing when there are no digits. Magnitudes beyond the 64-bit range
// saturate, so the caller can always tell a huge number from a valid one.
std::optional<std::int64_t> parseLeadingInteger(std::string_view text);

// The same reading, clamped into the range of int: a defined value for
// numbers too large for an int.
std::optional<int> parseLeadingInt(std::string_view text);

// Splits a whole file's text into lines. A line feed ends a line, a carriage
// return right before it is not part of the line, and the last line may lack
// its line feed. Lines may be of any length.
std::vector<std::string_view> splitLines(std::string_view text);

// True when the line holds nothing but spaces, tabs and carriage returns.
bool isBlank(std::string_view line);

// The start of a text as a message may quote it: printable ASCII as itself,
// every other byte as \xNN, at most 40 bytes of it and "..." when cut.
std::string excerpt(std::string_view text);

// A file name as a one-line message may show it: control characters as \xNN.
std::string printableName(std::string_view name);

// The text without a UTF-8 byte-order mark at its start, which editors on
// some systems put before the first line.
std::string_view withoutByteOrderMark(std::string_view text);

// Throws InputError naming the file as `what` when it is a device or a
// socket (such as /dev/zero), whose reading would not end or would not mean
// a file's text. A missing file or a directory is left to the opening.
void checkReadableKind(const std::string& fileName, std::string_view what);

// Opens a file for reading in binary, as fopen(name, "rb") does (nullptr with
// errno on failure), except that a pipe no process has open for writing is
// opened without blocking: `waitingForWriter` is called once, and the reading
// then waits until a writer writes to it or closes it.
std::FILE* openForReading(const std::string& fileName,
                          const std::function<void()>& waitingForWriter);

// Reads a whole file into memory, without a leading byte-order mark. Throws
// InputError naming the file when it cannot be opened or read, or is not a
// regular file or a pipe (checkReadableKind).
std::string readWholeFile(const std::string& fileName, std::string_view what);

}  // namespace commpare
