// The command line and the construction of a run, as the entry point does
// them, up to the first generation (which is never run here).
//
// Input layout, pieces separated by NUL bytes (missing pieces are empty):
//   1-13  the thirteen argument texts
//   14    the network file's content
//   15    the reference file's content
//   16    the COMMPARE_SEED text (absent: the variable is unset)
// Arguments 7 and 8 name the two files inside a scratch folder: their
// characters outside [A-Za-z0-9._-] become '_'; a text starting with '/'
// names the folder itself and one starting with '?' a file that does not
// exist.
//
// Checked: the integer conversions against a 32-bit reading built on
// strtoull, the results file name, the endless-loop refusal, the seed
// reading, and that construction either gives a run holding exactly the
// network and reference records the plain readers find, or fails the way the
// inputs call for, without leaving a results file behind.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "model/input_error.h"
#include "model/network_reader.h"
#include "model/reference_file.h"
#include "request/arguments.h"
#include "request/load_inputs.h"
#include "request/run_checks.h"
#include "request/seed.h"
#include "search/evolution_run.h"
#include "search/variation.h"

namespace {

namespace fs = std::filesystem;
using commpare::RunRequest;

constexpr std::size_t kPieceCount = 16;

struct Pieces {
    std::vector<std::string> texts;
    bool seedGiven = false;
};

Pieces splitPieces(std::string_view input) {
    Pieces pieces;
    std::size_t start = 0;
    while (pieces.texts.size() < kPieceCount) {
        const std::size_t end = input.find('\0', start);
        if (end == std::string_view::npos) {
            pieces.texts.emplace_back(input.substr(std::min(start, input.size())));
            break;
        }
        pieces.texts.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    pieces.seedGiven = pieces.texts.size() == kPieceCount;
    pieces.texts.resize(kPieceCount);
    return pieces;
}

// strtoul in base 10 as a 32-bit unsigned long would read it: a magnitude
// beyond 32 bits gives 4294967295; a minus sign negates modulo 2^32.
int plainConvertInteger(const std::string& text) {
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE) {
        return -1;
    }
    const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
    const bool negative = first != std::string::npos && text[first] == '-';
    const unsigned long long magnitude = negative ? 0ull - value : value;
    if (magnitude > 0xFFFFFFFFull) {
        return -1;
    }
    const auto bits = static_cast<std::uint32_t>(negative ? 0ull - magnitude : magnitude);
    return static_cast<int>(bits);
}

std::optional<std::uint32_t> plainSeed(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

enum class FileKind { written, folder, missing };

// A file placed for one input; a written file is removed again when the input
// is done, however the input ends, so no later input finds it.
struct PlacedFile {
    std::string path;
    FileKind kind;

    PlacedFile(std::string p, FileKind k) : path(std::move(p)), kind(k) {}
    PlacedFile(const PlacedFile&) = delete;
    PlacedFile& operator=(const PlacedFile&) = delete;
    ~PlacedFile() {
        if (kind == FileKind::written) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
};

PlacedFile placeFile(const std::string& argument, const char* prefix, const std::string& content) {
    const fs::path& folder = fuzz::scratchFolder();
    if (!argument.empty() && argument[0] == '/') {
        return {folder.string(), FileKind::folder};
    }
    std::string name = prefix;
    for (char c : argument.substr(0, 64)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        name += plain ? c : '_';
    }
    const std::string path = (folder / name).string();
    if (!argument.empty() && argument[0] == '?') {
        return {path, FileKind::missing};
    }
    fuzz::writeFile(path, content);
    return {path, FileKind::written};
}

std::vector<commpare::ReferencePoint> readReferenceText(std::string text) {
    std::FILE* stream = ::fmemopen(text.data(), text.size(), "r");
    FUZZ_CHECK(stream != nullptr);
    auto points = commpare::readReferenceFile(stream);
    std::fclose(stream);
    return points;
}

void checkConversions(const Pieces& pieces, const RunRequest& p) {
    const std::vector<std::string>& t = pieces.texts;
    FUZZ_CHECK(p.exitType == plainConvertInteger(t[0]));
    FUZZ_CHECK(p.archiveSize == plainConvertInteger(t[1]));
    FUZZ_CHECK(p.populationSize == plainConvertInteger(t[2]));
    FUZZ_CHECK(p.generationCount == plainConvertInteger(t[3]));
    FUZZ_CHECK(p.measureType == plainConvertInteger(t[8]));
    FUZZ_CHECK(p.selectionType == plainConvertInteger(t[9]));
    FUZZ_CHECK(p.networkCount == plainConvertInteger(t[10]));
    FUZZ_CHECK(p.firstObjective == plainConvertInteger(t[11]));
    FUZZ_CHECK(p.secondObjective == plainConvertInteger(t[12]));
}

// The refusal of parameters that would loop forever, judged from the cases
// that can be stated without the draw table: an empty archive that must feed
// parents, any population other than 1 otherwise, and a population of 1 whose
// crossover branch is plainly unreachable (a rate of 0 or below, or NaN) or
// plainly reachable (the draw 1.0 lands in it).
void checkEndlessLoopReason(const RunRequest& p, bool refused) {
    if (p.archiveSize == 0 && p.populationSize > 0) {
        FUZZ_CHECK(refused);
        return;
    }
    if (p.populationSize != 1) {
        FUZZ_CHECK(!refused);
        return;
    }
    if (!(p.crossoverRate > 0.0) || std::isnan(p.mutationRate)) {
        FUZZ_CHECK(!refused);
    }
    if (p.mutationRate <= 1.0 && p.crossoverRate + p.mutationRate > 1.0) {
        FUZZ_CHECK(refused);
    }
}

std::string expectedResultName(const std::string& networkFile, int first, int second) {
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "_%d_%d_result.txt", first, second);
    return networkFile + numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Pieces pieces = splitPieces(fuzz::asText(data, size));
    const std::string& networkText = pieces.texts[13];
    const std::string& referenceText = pieces.texts[14];
    const PlacedFile network = placeFile(pieces.texts[6], "n", networkText);
    const PlacedFile reference = placeFile(pieces.texts[7], "r", referenceText);

    const char* arguments[commpare::kArgumentCount + 1];
    arguments[0] = "commpare";
    for (int i = 1; i <= commpare::kArgumentCount; ++i) {
        arguments[i] = pieces.texts[i - 1].c_str();
    }
    arguments[7] = network.path.c_str();
    arguments[8] = reference.path.c_str();

    RunRequest parameters = commpare::convertArguments(arguments);
    checkConversions(pieces, parameters);
    FUZZ_CHECK(parameters.networkFile == network.path);
    FUZZ_CHECK(parameters.referenceFile == reference.path);
    for (const std::string& text : pieces.texts) {
        FUZZ_CHECK(commpare::convertInteger(text.c_str()) == plainConvertInteger(text));
    }
    const std::string resultName =
        expectedResultName(network.path, parameters.firstObjective, parameters.secondObjective);
    FUZZ_CHECK(commpare::resultFileName(network.path, parameters.firstObjective,
                                        parameters.secondObjective) == resultName);

    // The seed: a text that parses is the seed; any other is refused.
    const std::string& seedText = pieces.texts[15];
    FUZZ_CHECK(commpare::parseSeed(seedText.c_str()) == plainSeed(seedText));
    std::uint32_t seed = 0;
    try {
        seed = commpare::chooseSeed(pieces.seedGiven ? seedText.c_str() : nullptr);
        FUZZ_CHECK(!pieces.seedGiven || plainSeed(seedText).has_value());
        FUZZ_CHECK(!pieces.seedGiven || seed == *plainSeed(seedText));
    } catch (const commpare::InputError& error) {
        FUZZ_CHECK(pieces.seedGiven && !plainSeed(seedText).has_value());
        FUZZ_CHECK(fuzz::staysOnOneLine(error.what()));
        return 0;
    }

    parameters.seed = seed;
    parameters.truthFile = "/dev/null";  // the ground truth is not under test here
    const commpare::Resolution resolution = commpare::resolve(parameters);
    const auto reason = commpare::endlessLoopReason(resolution.settings);
    checkEndlessLoopReason(parameters, reason.has_value());
    if (reason) {
        FUZZ_CHECK(fuzz::isOneLine(*reason));
        return 0;
    }

    const fuzz::PlainNetwork plainNetwork = network.kind == FileKind::written
                                                ? fuzz::plainReadNetwork(networkText)
                                                : fuzz::PlainNetwork{};
    try {
        commpare::Diagnostics notes;
        const commpare::RunInputs inputs =
            commpare::loadRunInputs(parameters, resolution.settings, {}, notes);
        commpare::EvolutionRun run(inputs, commpare::RunObserver{});
        FUZZ_CHECK(plainNetwork.accepted);
        FUZZ_CHECK(reference.kind == FileKind::written);
        fuzz::checkNetworkShape(inputs.network);
        FUZZ_CHECK(fuzz::rowsOf(inputs.network) == plainNetwork.rows);
        const int nodeCount = inputs.network.nodeCount();
        FUZZ_CHECK(run.mutationCount() >= 0 && run.mutationCount() <= nodeCount / 2);
        FUZZ_CHECK(run.mutationCount() == commpare::mutationCountFor(nodeCount));
        FUZZ_CHECK(commpare::resultFileName(parameters.networkFile, parameters.firstObjective,
                                            parameters.secondObjective) == resultName);
        FUZZ_CHECK(inputs.settings.seed == seed && run.random().state() == seed);
        FUZZ_CHECK(fuzz::sameBits(inputs.referenceData, readReferenceText(referenceText)));
        FUZZ_CHECK(run.archive().size() == 0);
    } catch (const commpare::RunFailure& stop) {
        FUZZ_CHECK(plainNetwork.accepted && reference.kind != FileKind::written);
        FUZZ_CHECK(stop.consoleMessage() == "Warning: Can not open file1!\n");
    } catch (const commpare::InputError& error) {
        FUZZ_CHECK(!plainNetwork.accepted);
        FUZZ_CHECK(fuzz::isOneLine(error.what()));
        FUZZ_CHECK(std::string_view(error.what()).substr(0, network.path.size()) == network.path);
    }
    // Construction never writes the results file, whatever happened.
    std::error_code ignored;
    FUZZ_CHECK(!fs::exists(resultName, ignored));
    return 0;
}
