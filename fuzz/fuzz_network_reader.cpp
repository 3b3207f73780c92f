// Network reader under arbitrary text. An accepted file must give exactly the
// adjacency that a plain line-by-line reading of the format gives, one entry
// per pair line; a rejected file must be one the format rejects, with a
// one-line message naming the line at fault. The console listing of an
// accepted network is checked line by line, and the text fed to the reader
// in small pieces reads the same as the whole. The same text is read a second
// time with its weight column, against the plain reading of that column.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "cli/network_listing.h"
#include "fuzz_support.h"
#include "model/input_error.h"
#include "model/network_reader.h"

namespace {

constexpr const char* kFileName = "fuzz.net";

std::string expectedListing(const commpare::Network& network, bool gbk) {
    const char* edges = gbk ? "\xCD\xF8\xC2\xE7\xB5\xC4\xB1\xDF\xCA\xFD"
                            : "\xE7\xBD\x91\xE7\xBB\x9C\xE7\x9A\x84\xE8\xBE\xB9\xE6\x95\xB0";
    const char* nodes = gbk ? "\xCD\xF8\xC2\xE7\xB5\xC4\xB5\xE3\xCA\xFD"
                            : "\xE7\xBD\x91\xE7\xBB\x9C\xE7\x9A\x84\xE7\x82\xB9\xE6\x95\xB0";
    const char* pair = gbk ? "\xBD\xE1\xB5\xE3\xB6\xD4" : "\xE7\xBB\x93\xE7\x82\xB9\xE5\xAF\xB9";
    char line[96];
    std::string text;
    std::snprintf(line, sizeof line, "%s%d\n%s%d\n", edges, network.edgeCount(), nodes,
                  network.nodeCount());
    text += line;
    for (int v = 0; v < network.nodeCount(); ++v) {
        for (int k = 0; k < network.degree(v); ++k) {
            std::snprintf(line, sizeof line, "%s%d,%d\n", pair, v, network.neighbour(v, k));
            text += line;
        }
    }
    return text + "this is the end!";
}

void checkListing(const commpare::Network& network, bool gbk) {
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* out = ::open_memstream(&buffer, &length);
    FUZZ_CHECK(out != nullptr);
    commpare::printNetworkListing(network, out, gbk);
    std::fclose(out);
    const bool same = std::string(buffer, length) == expectedListing(network, gbk);
    std::free(buffer);
    FUZZ_CHECK(same);
}

// What reading a text gives: the network, or the message refusing it.
struct Outcome {
    std::optional<commpare::Network> network;
    std::string error;
};

bool operator==(const Outcome& a, const Outcome& b) {
    if (a.network.has_value() != b.network.has_value()) {
        return false;
    }
    if (!a.network) {
        return a.error == b.error;
    }
    return a.network->offsets() == b.network->offsets() &&
           a.network->neighbourList() == b.network->neighbourList() &&
           a.network->weightList() == b.network->weightList();
}

Outcome wholeOutcome(std::string_view text, commpare::WeightColumn weights) {
    try {
        return {commpare::parseNetwork(text, kFileName, weights), {}};
    } catch (const commpare::InputError& error) {
        return {std::nullopt, error.what()};
    }
}

// The same text fed to the streaming reader in pieces, cut every `step`
// bytes: it must give what the whole text gives.
Outcome piecewiseOutcome(std::string_view text, std::size_t step, commpare::WeightColumn weights) {
    try {
        commpare::NetworkTextReader reader(kFileName, weights);
        for (std::size_t from = 0; from < text.size(); from += step) {
            reader.feed(text.substr(from, step));
        }
        return {reader.finish(), {}};
    } catch (const commpare::InputError& error) {
        return {std::nullopt, error.what()};
    }
}

// The text read with its weight column: the plain reading's weights, bit for
// bit, or a one-line refusal naming the plain reading's line.
void checkWeightedReading(std::string_view text, std::size_t step) {
    const commpare::WeightColumn read = commpare::WeightColumn::Read;
    const Outcome outcome = wholeOutcome(text, read);
    FUZZ_CHECK(piecewiseOutcome(text, step, read) == outcome);
    const fuzz::PlainNetwork expected = fuzz::plainReadNetwork(text, true);
    if (outcome.network) {
        const commpare::Network& network = *outcome.network;
        FUZZ_CHECK(expected.accepted || expected.nearLargestTotal);
        if (!expected.accepted) {
            return;
        }
        fuzz::checkNetworkShape(network);
        FUZZ_CHECK(fuzz::rowsOf(network) == expected.rows);
        FUZZ_CHECK(network.weightList() == expected.weights);
        // The total against the plain reading's long double sum: finite, and
        // within the rounding of one double addition per weight.
        const long double total = network.totalWeight();
        FUZZ_CHECK(std::isfinite(network.totalWeight()));
        FUZZ_CHECK(std::fabs(total - expected.total) <=
                   expected.total * 1e-15L * static_cast<long double>(expected.weights.size()));
    } else {
        FUZZ_CHECK(!expected.accepted || expected.nearLargestTotal);
        FUZZ_CHECK(fuzz::isOneLine(outcome.error));
        FUZZ_CHECK(fuzz::lineNamedIn(outcome.error, kFileName) == expected.errorLine);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::asText(data, size);
    const fuzz::PlainNetwork expected = fuzz::plainReadNetwork(text);
    const std::size_t step = size > 0 ? 1 + data[size - 1] % 7 : 1;
    const commpare::WeightColumn ignored = commpare::WeightColumn::Ignored;
    const Outcome outcome = wholeOutcome(text, ignored);
    FUZZ_CHECK(piecewiseOutcome(text, step, ignored) == outcome);
    checkWeightedReading(text, step);
    if (outcome.network) {
        const commpare::Network& network = *outcome.network;
        FUZZ_CHECK(expected.accepted);
        fuzz::checkNetworkShape(network);
        FUZZ_CHECK(static_cast<std::size_t>(network.edgeCount()) == fuzz::countPairLines(text));
        FUZZ_CHECK(fuzz::rowsOf(network) == expected.rows);
        checkListing(network, size > 0 && (data[0] & 1) != 0);
    } else {
        const std::string_view message = outcome.error;
        FUZZ_CHECK(!expected.accepted);
        FUZZ_CHECK(fuzz::isOneLine(message));
        FUZZ_CHECK(message.substr(0, std::string_view(kFileName).size()) == kFileName);
        FUZZ_CHECK(fuzz::lineNamedIn(message, kFileName) == expected.errorLine);
    }
    return 0;
}
