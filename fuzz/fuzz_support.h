#pragma once

// What the fuzz targets share: the invariant check that stops a run, plain
// re-readings of input text written straight from the file formats (slow and
// obvious, used only to judge the readers' answers), a shape check of a
// Network, and a private temporary folder.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/network.h"
#include "model/reference_file.h"

// Stops the fuzzer with a report when a reader's answer breaks an invariant.
// libFuzzer treats the abort as a crash and keeps the input.
#define FUZZ_CHECK(condition)                                                             \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            std::fprintf(stderr, "invariant failed: %s at %s:%d\n", #condition, __FILE__, \
                         __LINE__);                                                       \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

namespace fuzz {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The lines of a text file: each line feed ends a line and is not part of it;
// a carriage return right before a line feed is not part of the line either;
// text after the last line feed is a last line; a file ending with a line feed
// has no empty line after it.
inline std::vector<std::string> plainLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            text.remove_prefix(end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
        }
        lines.emplace_back(line);
    }
    return lines;
}

// White space that a line may hold and still count as blank.
inline bool plainBlank(const std::string& line) {
    for (char c : line) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') {
            return false;
        }
    }
    return true;
}

// A field read the way atoi reads it, through strtoll: nothing when the field
// holds no digits after its white space and sign. Out-of-range magnitudes come
// back as strtoll's saturated values.
inline std::optional<long long> plainInteger(const std::string& field) {
    const char* start = field.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(start, &end, 10);
    if (end == start) {
        return std::nullopt;
    }
    return value;
}

inline int clampToInt(long long value) {
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// Fails unless the Network is a well-formed compressed adjacency: offsets
// from 0, each node with at least one entry, the last offset at the entry
// count, every neighbour a node of the network.
inline void checkNetworkShape(const commpare::Network& network) {
    const std::vector<int>& offsets = network.offsets();
    const std::vector<int>& list = network.neighbourList();
    FUZZ_CHECK(!offsets.empty());
    FUZZ_CHECK(offsets.front() == 0);
    FUZZ_CHECK(network.nodeCount() == static_cast<int>(offsets.size()) - 1);
    FUZZ_CHECK(network.edgeCount() == static_cast<int>(list.size()));
    FUZZ_CHECK(offsets.back() == static_cast<int>(list.size()));
    for (int v = 0; v < network.nodeCount(); ++v) {
        FUZZ_CHECK(offsets[v] < offsets[v + 1]);
        FUZZ_CHECK(network.degree(v) == offsets[v + 1] - offsets[v]);
        FUZZ_CHECK(network.neighbours(v).size() == static_cast<std::size_t>(network.degree(v)));
    }
    for (int w : list) {
        FUZZ_CHECK(w >= 0 && w < network.nodeCount());
    }
}

inline std::vector<std::vector<int>> rowsOf(const commpare::Network& network) {
    std::vector<std::vector<int>> rows;
    for (int v = 0; v < network.nodeCount(); ++v) {
        rows.emplace_back(network.neighbours(v).begin(), network.neighbours(v).end());
    }
    return rows;
}

// The network file judged line by line from its format. Lines must hold a
// tab, two numbers, nodes grouped 1, 2, 3, ... in order, and neighbours
// within 1 .. node count; blank lines only at the end. `errorLine` is the
// line a rejection must name: the first line breaking the grouping rules, or
// when there is none the first neighbour out of range; 0 for a file without
// any pair.
struct PlainNetwork {
    bool accepted = false;
    std::size_t errorLine = 0;
    std::vector<std::vector<int>> rows;
    std::vector<double> weights;      // read with weights: one per pair line
    long double total = 0.0L;         // their sum
    bool totalBeyondDoubles = false;  // refused: the total is no double (errorLine 0)
    bool nearLargestTotal = false;    // accepted or refused, by the rounding of the sum
};

// A weight column as strtod reads it: the text after the second tab, white
// space around it allowed, wholly a decimal number (no hexadecimal) that is
// finite and above 0 (a subnormal one too).
inline std::optional<double> plainWeight(const std::string& line, std::size_t tab) {
    const std::size_t second = line.find('\t', tab + 1);
    if (second == std::string::npos) {
        return std::nullopt;
    }
    std::string field = line.substr(second + 1);
    const char* space = " \t\r\v\f";
    field.erase(0, field.find_first_not_of(space) == std::string::npos
                       ? field.size()
                       : field.find_first_not_of(space));
    field.erase(field.find_last_not_of(space) + 1);
    if (field.empty() || field.find_first_of("xX") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    if (end != field.c_str() + field.size() || !(value > 0.0) || value > DBL_MAX) {
        return std::nullopt;
    }
    return value;
}

// Whether a field holds nothing after its number but white space: what the
// reader asks of the node field, and of the neighbour field (up to the second
// tab) when it reads weights.
inline bool plainWholeNumber(const std::string& field) {
    char* end = nullptr;
    std::strtoll(field.c_str(), &end, 10);
    const std::size_t rest = static_cast<std::size_t>(end - field.c_str());
    return field.find_first_not_of(" \t\r\v\f", rest) == std::string::npos &&
           field.find('\0') == std::string::npos;
}

inline PlainNetwork plainReadNetwork(std::string_view text, bool weights = false) {
    PlainNetwork result;
    // A byte-order mark before the first line is no part of it.
    if (text.substr(0, 3) == "\xef\xbb\xbf") {
        text.remove_prefix(3);
    }
    std::vector<std::string> lines = plainLines(text);
    while (!lines.empty() && plainBlank(lines.back())) {
        lines.pop_back();
    }
    if (lines.empty()) {
        return result;
    }
    long long current = 0;
    std::vector<std::vector<long long>> raw;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t tab = lines[i].find('\t');
        if (tab == std::string::npos) {
            result.errorLine = i + 1;
            return result;
        }
        const auto node = plainInteger(lines[i].substr(0, tab));
        const auto neighbour = plainInteger(lines[i].substr(tab + 1));
        if (!node || !neighbour || *node < 1 || (*node != current && *node != current + 1)) {
            result.errorLine = i + 1;
            return result;
        }
        if (weights) {
            const std::string neighbourField =
                lines[i].substr(tab + 1, lines[i].find('\t', tab + 1) - tab - 1);
            if (!plainWholeNumber(lines[i].substr(0, tab)) || !plainWholeNumber(neighbourField)) {
                result.errorLine = i + 1;
                return result;
            }
        }
        if (weights) {
            const auto weight = plainWeight(lines[i], tab);
            if (!weight) {
                result.errorLine = i + 1;
                return result;
            }
            result.weights.push_back(*weight);
        }
        if (*node != current) {
            current = *node;
            raw.emplace_back();
        }
        raw.back().push_back(*neighbour);
    }
    std::size_t line = 0;
    for (const auto& group : raw) {
        std::vector<int> row;
        for (long long w : group) {
            ++line;
            if (w < 1 || w > current) {
                result.errorLine = line;
                result.rows.clear();
                result.weights.clear();
                return result;
            }
            row.push_back(static_cast<int>(w - 1));
        }
        result.rows.push_back(std::move(row));
    }
    // The weights must have a finite total: summed here in long double, file
    // order, not as the reader sums them (per node, in double). A total within
    // a rounding of the largest double may go either way.
    long double total = 0.0L;
    for (const double w : result.weights) {
        total += w;
    }
    if (total > static_cast<long double>(DBL_MAX) * (1.0L + 1e-12L)) {
        result.rows.clear();
        result.weights.clear();
        result.totalBeyondDoubles = true;
        return result;
    }
    result.nearLargestTotal = total > static_cast<long double>(DBL_MAX) * (1.0L - 1e-12L);
    result.total = total;
    result.accepted = true;
    return result;
}

// Lines holding something other than white space.
inline std::size_t countPairLines(std::string_view text) {
    std::size_t count = 0;
    for (const std::string& line : plainLines(text)) {
        count += plainBlank(line) ? 0 : 1;
    }
    return count;
}

// Records equal field by field, the reals bit for bit (so NaN equals itself).
inline bool sameBits(const commpare::ReferencePoint& a, const commpare::ReferencePoint& b) {
    return a.firstTag == b.firstTag && a.secondTag == b.secondTag && a.lastTag == b.lastTag &&
           std::memcmp(&a.firstValue, &b.firstValue, sizeof(double)) == 0 &&
           std::memcmp(&a.secondValue, &b.secondValue, sizeof(double)) == 0;
}

inline bool sameBits(const std::vector<commpare::ReferencePoint>& a,
                     const std::vector<commpare::ReferencePoint>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameBits(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

// A message fit for one line of the console: printable ASCII, no line end.
inline bool isOneLine(std::string_view message) {
    if (message.empty()) {
        return false;
    }
    for (char c : message) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f) {
            return false;
        }
    }
    return true;
}

// A message that stays on one console line, though it may echo a user's text
// with bytes beyond ASCII: no control character but the tab.
inline bool staysOnOneLine(std::string_view message) {
    for (char c : message) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f) {
            return false;
        }
    }
    return !message.empty();
}

// The line number in a message "<file>:<line>: ...", or 0 when the message
// names no line.
inline std::size_t lineNamedIn(std::string_view message, std::string_view fileName) {
    if (message.substr(0, fileName.size()) != fileName) {
        return 0;
    }
    std::string_view rest = message.substr(fileName.size());
    if (rest.empty() || rest.front() != ':') {
        return 0;
    }
    rest.remove_prefix(1);
    std::size_t line = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        line = line * 10 + static_cast<std::size_t>(rest[digits] - '0');
        ++digits;
    }
    if (digits == 0 || digits >= rest.size() || rest[digits] != ':') {
        return 0;
    }
    return line;
}

// A folder of this process's own under the system's temporary folder, made on
// first use and removed when the process exits normally. The path is never
// destroyed, so the exit handler may still read it.
inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path* folder = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "commpare-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return new std::filesystem::path(pattern);
    }();
    return *folder;
}

// Written with the plain system calls: a stdio stream would allocate and free
// its buffer for every input.
inline void writeFile(const std::filesystem::path& path, std::string_view content) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    FUZZ_CHECK(file >= 0);
    while (!content.empty()) {
        const ssize_t written = ::write(file, content.data(), content.size());
        FUZZ_CHECK(written > 0);
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    FUZZ_CHECK(::close(file) == 0);
}

}  // namespace fuzz
