/*
 * Writes the listing through one string buffer, emptied to the stream in large blocks, so that a
 * long network does not cost a stdio call per line. The label set is picked once from the caller's
 * flag; consoleWantsGbk works that flag out from the environment and codesetIsGbk from a locale
 * name.
 */
#include "cli/network_listing.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace commpare {

namespace {

struct ListingLabels {
    std::string_view edgeCount;
    std::string_view nodeCount;
    std::string_view pair;
};

constexpr ListingLabels kUtf8Labels{
    "\xE7\xBD\x91\xE7\xBB\x9C\xE7\x9A\x84\xE8\xBE\xB9\xE6\x95\xB0",  // 网络的边数
    "\xE7\xBD\x91\xE7\xBB\x9C\xE7\x9A\x84\xE7\x82\xB9\xE6\x95\xB0",  // 网络的点数
    "\xE7\xBB\x93\xE7\x82\xB9\xE5\xAF\xB9",                          // 结点对
};

constexpr ListingLabels kGbkLabels{
    "\xCD\xF8\xC2\xE7\xB5\xC4\xB1\xDF\xCA\xFD",
    "\xCD\xF8\xC2\xE7\xB5\xC4\xB5\xE3\xCA\xFD",
    "\xBD\xE1\xB5\xE3\xB6\xD4",
};

// Sixteen characters hold the longest 32-bit int, -2147483648 with 11, so the conversion cannot
// run out of room. to_chars writes no terminator; the length comes from result.ptr.
void appendInt(std::string& out, int value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

}  // namespace

void printNetworkListing(const Network& network, std::FILE* out, bool gbk) {
    const ListingLabels& labels = gbk ? kGbkLabels : kUtf8Labels;
    std::string buffer;
    buffer.reserve(1 << 16);
    // A pair line takes at most 34 bytes: a label of up to 9, two ints of up to 11, a comma and a
    // line end. Flushing within 64 bytes of the reserved size therefore keeps the buffer from
    // growing.
    auto flushIfFull = [&] {
        if (buffer.size() >= (1 << 16) - 64) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            buffer.clear();
        }
    };
    buffer.append(labels.edgeCount);
    appendInt(buffer, network.edgeCount());
    buffer += '\n';
    buffer.append(labels.nodeCount);
    appendInt(buffer, network.nodeCount());
    buffer += '\n';
    for (int v = 0; v < network.nodeCount(); ++v) {
        for (int w : network.neighbours(v)) {
            buffer.append(labels.pair);
            appendInt(buffer, v);
            buffer += ',';
            appendInt(buffer, w);
            buffer += '\n';
            flushIfFull();
        }
    }
    buffer.append("this is the end!");
    std::fwrite(buffer.data(), 1, buffer.size(), out);
}

bool codesetIsGbk(std::string_view localeName) {
    const std::size_t dot = localeName.find('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    std::string_view codeset = localeName.substr(dot + 1);
    // Without an '@' find gives npos and the whole codeset stays. "zh_CN.gb-18030@x" is cut to
    // "gb-18030" and compared as "GB18030".
    codeset = codeset.substr(0, codeset.find('@'));
    std::string normalised;
    for (char c : codeset) {
        if (c == '-' || c == '_') {
            continue;
        }
        normalised += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return normalised == "GBK" || normalised == "GB2312" || normalised == "GB18030" ||
           normalised == "CP936";
}

bool consoleWantsGbk() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // The first non-empty variable decides even when it names no codeset: LC_ALL=C hides
        // LANG=zh_CN.GBK.
        if (value != nullptr && *value != '\0') {
            return codesetIsGbk(value);
        }
    }
    return false;
}

}  // namespace commpare
