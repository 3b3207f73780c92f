// The command line and the construction of a run, as the entry point does
// them (options parsed, the request resolved, its diagnostics told, the
// inputs loaded), up to the first generation (which is never run here).
//
// Input layout, pieces separated by NUL bytes (missing pieces are empty):
//   1-13  the thirteen argument texts
//   14    the network file's content
//   15    the reference file's content
//   16    the COMMPARE_SEED text (absent: the variable is unset)
//   17    options put before the arguments, split at spaces (--weights,
//         --threads N, --strict, --search design, ...; absent: none)
//   18    the COMMPARE_THREADS text (absent: the variable is unset)
// Arguments 7 and 8 name the two files inside a scratch folder: their
// characters outside [A-Za-z0-9._-] become '_'; a text starting with '/'
// names the folder itself and one starting with '?' a file that does not
// exist.
//
// Checked: the options against a plain reading of the usage rules, the
// integer conversions against a 32-bit reading built on strtoull, the results
// file name, the thread count and the seed as resolved, the endless-loop
// refusal, every diagnostic one line, and that construction either gives a
// run holding exactly the network and reference records the plain readers
// find, or fails the way the inputs call for, without leaving a results file
// behind. The run is built on one thread whatever count was resolved: a
// worker started per input would cost more than the rest of the input.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "fuzz_support.h"
#include "model/input_error.h"
#include "model/network_reader.h"
#include "model/reference_file.h"
#include "request/arguments.h"
#include "request/load_inputs.h"
#include "request/option_values.h"
#include "request/run_checks.h"
#include "request/seed.h"
#include "search/answer_rules.h"
#include "search/evolution_run.h"
#include "search/variation.h"

namespace {

namespace fs = std::filesystem;
using commpare::RunRequest;

constexpr std::size_t kPieceCount = 18;
constexpr std::size_t kSeedPiece = 15;
constexpr std::size_t kOptionPiece = 16;
constexpr std::size_t kThreadsPiece = 17;

struct Pieces {
    std::vector<std::string> texts;
    bool seedGiven = false;
    bool threadsGiven = false;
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
    pieces.seedGiven = pieces.texts.size() > kSeedPiece;
    pieces.threadsGiven = pieces.texts.size() > kThreadsPiece;
    pieces.texts.resize(kPieceCount);
    return pieces;
}

std::vector<std::string> optionWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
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

// Decimal digits alone, read with strtoull: the number when it lies within
// least .. most.
std::optional<unsigned long long> plainDigits(std::string_view text, unsigned long long least,
                                              unsigned long long most) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string copy(text);
    errno = 0;
    const unsigned long long value = std::strtoull(copy.c_str(), nullptr, 10);
    if (errno == ERANGE || value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint32_t> plainSeed(const std::string& text) {
    const auto value = plainDigits(text, 0, 0xFFFFFFFFull);
    return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value)) : std::nullopt;
}

std::optional<int> plainThreads(std::string_view text) {
    const auto value = plainDigits(text, 1, 1024);
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// The command line read from its usage text: options start with "--" anywhere
// on the line, as "--name value" or "--name=value"; "--" alone ends them;
// flags take no value; the first bad option refuses the line.
struct PlainCommandLine {
    bool refused = false;
    commpare::CommandAction action = commpare::CommandAction::Run;
    std::vector<std::string> positional;
    bool weights = false;
    bool quiet = false;
    bool strict = false;
    std::optional<int> threads;
    std::string search = "design";
    std::optional<commpare::AnswerRule> select;
    // Nothing when the option is absent: the search's own default.
    std::optional<int> converge;
    std::string truth = "community.txt";
};

PlainCommandLine plainParse(const std::vector<std::string>& words) {
    using commpare::CommandAction;
    PlainCommandLine line;
    bool ended = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (ended || word.rfind("--", 0) != 0) {
            line.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            ended = true;
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        std::optional<std::string> value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        }
        const bool flag = name == "--help" || name == "--version" || name == "--objectives" ||
                          name == "--weights" || name == "--quiet" || name == "--strict";
        const bool valued = name == "--threads" || name == "--search" || name == "--select" ||
                            name == "--converge" || name == "--truth";
        if ((!flag && !valued) || (flag && value)) {
            line.refused = true;
            return line;
        }
        if (valued && !value) {
            if (i + 1 >= words.size()) {
                line.refused = true;
                return line;
            }
            value = words[++i];
        }
        if (name == "--help") {
            line.action = CommandAction::Help;
        } else if (name == "--version") {
            line.action = CommandAction::Version;
        } else if (name == "--objectives") {
            line.action = CommandAction::ListObjectives;
        } else if (name == "--weights") {
            line.weights = true;
        } else if (name == "--quiet") {
            line.quiet = true;
        } else if (name == "--strict") {
            line.strict = true;
        } else if (name == "--threads") {
            line.threads = plainThreads(*value);
            line.refused = !line.threads;
        } else if (name == "--search") {
            line.search = *value;
            line.refused = *value != "design" && *value != "guided";
        } else if (name == "--select") {
            line.select = *value == "stable" ? std::optional(commpare::AnswerRule::Stable)
                          : *value == "knee" ? std::optional(commpare::AnswerRule::Knee)
                                             : std::nullopt;
            line.refused = !line.select;
        } else if (name == "--converge") {
            // 0 is off; a count is 0 .. 2^31 - 1.
            const auto count = plainDigits(*value, 0, 2147483647ull);
            line.converge = count ? std::optional(static_cast<int>(*count)) : std::nullopt;
            line.refused = !count;
        } else {
            line.truth = *value;
            line.refused = value->empty();
        }
        if (line.refused) {
            return line;
        }
    }
    if (line.action == CommandAction::Run &&
        line.positional.size() != static_cast<std::size_t>(commpare::kArgumentCount)) {
        line.action = CommandAction::WrongCount;
    }
    return line;
}

void checkOptions(const PlainCommandLine& plain, const RunRequest& o) {
    FUZZ_CHECK(o.weights == plain.weights);
    FUZZ_CHECK(o.quiet == plain.quiet);
    FUZZ_CHECK(o.strict == plain.strict);
    FUZZ_CHECK(o.threads == plain.threads);
    FUZZ_CHECK(o.search == plain.search);
    FUZZ_CHECK(o.select == plain.select);
    FUZZ_CHECK(o.convergeAfter == plain.converge);
    FUZZ_CHECK(o.truthFile == plain.truth);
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

void checkConversions(const std::vector<const char*>& positional, const RunRequest& p) {
    auto plain = [&](int k) { return plainConvertInteger(positional[k]); };
    FUZZ_CHECK(p.exitType == plain(1));
    FUZZ_CHECK(p.archiveSize == plain(2));
    FUZZ_CHECK(p.populationSize == plain(3));
    FUZZ_CHECK(p.generationCount == plain(4));
    FUZZ_CHECK(p.measureType == plain(9));
    FUZZ_CHECK(p.selectionType == plain(10));
    FUZZ_CHECK(p.networkCount == plain(11));
    FUZZ_CHECK(p.firstObjective == plain(12));
    FUZZ_CHECK(p.secondObjective == plain(13));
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

bool hasErrorStartingWith(const commpare::Diagnostics& diagnostics, std::string_view start) {
    for (const commpare::Diagnostic& diagnostic : diagnostics) {
        if (diagnostic.severity == commpare::Severity::Error &&
            std::string_view(diagnostic.text).substr(0, start.size()) == start) {
            return true;
        }
    }
    return false;
}

bool hasSeverity(const commpare::Diagnostics& diagnostics, commpare::Severity severity) {
    for (const commpare::Diagnostic& diagnostic : diagnostics) {
        if (diagnostic.severity == severity) {
            return true;
        }
    }
    return false;
}

// Arguments that plainly call for a warning: an integer argument empty or
// holding a character no number has, a population below 1, a network count
// other than 1.
bool plainlyWarned(const std::vector<const char*>& positional, const RunRequest& p) {
    for (int k : {1, 2, 3, 4, 9, 10, 11, 12, 13}) {
        const std::string_view text(positional[k]);
        if (text.empty() || text.find_first_not_of(" \t\n\v\f\r+-0123456789") != text.npos) {
            return true;
        }
    }
    return p.populationSize < 1 || p.networkCount != 1;
}

// What the entry point does with diagnostics: every one is a line of its own;
// the run stops at an error, and under --strict at a warning.
bool stopsTheRun(const commpare::Diagnostics& diagnostics, bool strict) {
    bool stops = false;
    for (const commpare::Diagnostic& diagnostic : diagnostics) {
        FUZZ_CHECK(fuzz::staysOnOneLine(diagnostic.text));
        stops = stops || diagnostic.severity == commpare::Severity::Error ||
                (strict && diagnostic.severity == commpare::Severity::Warning);
    }
    return stops;
}

std::string expectedResultName(const std::string& networkFile, int first, int second) {
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "_%d_%d_result.txt", first, second);
    return networkFile + numbers;
}

// The thread count and the seed as resolved: from the option, else from the
// variable, else the machine's count and a fresh seed; a variable that does
// not parse is an error naming it.
void checkThreadsAndSeed(const Pieces& pieces, const RunRequest& request,
                         const commpare::Resolution& resolution) {
    const commpare::Diagnostics& d = resolution.diagnostics;
    const std::string& threadsText = pieces.texts[kThreadsPiece];
    const bool threadsError = hasErrorStartingWith(d, "COMMPARE_THREADS: ");
    if (request.threads) {
        FUZZ_CHECK(!threadsError && resolution.settings.threads == *request.threads);
    } else if (pieces.threadsGiven) {
        const std::optional<int> expected = plainThreads(threadsText);
        FUZZ_CHECK(threadsError == !expected);
        FUZZ_CHECK(!expected || resolution.settings.threads == *expected);
    } else {
        FUZZ_CHECK(!threadsError && resolution.settings.threads >= 1);
    }

    const std::string& seedText = pieces.texts[kSeedPiece];
    FUZZ_CHECK(commpare::parseSeed(seedText.c_str()) == plainSeed(seedText));
    const bool seedError = hasErrorStartingWith(d, "COMMPARE_SEED: ");
    if (pieces.seedGiven) {
        const std::optional<std::uint32_t> expected = plainSeed(seedText);
        FUZZ_CHECK(seedError == !expected);
        FUZZ_CHECK(!expected || resolution.settings.seed == *expected);
    } else {
        FUZZ_CHECK(!seedError);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Pieces pieces = splitPieces(fuzz::asText(data, size));
    const std::string& networkText = pieces.texts[13];
    const std::string& referenceText = pieces.texts[14];
    const PlacedFile network = placeFile(pieces.texts[6], "n", networkText);
    const PlacedFile reference = placeFile(pieces.texts[7], "r", referenceText);

    std::vector<std::string> arguments(pieces.texts.begin(),
                                       pieces.texts.begin() + commpare::kArgumentCount);
    arguments[6] = network.path;
    arguments[7] = reference.path;
    for (const std::string& text : pieces.texts) {
        FUZZ_CHECK(commpare::convertInteger(text.c_str()) == plainConvertInteger(text));
    }

    // The options before the thirteen arguments, parsed as the entry point
    // parses its command line.
    std::vector<std::string> words = optionWords(pieces.texts[kOptionPiece]);
    const bool noOptions = words.empty();
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<const char*> argv{"commpare"};
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    const PlainCommandLine plain = plainParse(words);
    commpare::CommandLine commandLine;
    try {
        commandLine = commpare::parseCommandLine(static_cast<int>(argv.size()), argv.data());
    } catch (const commpare::InputError& error) {
        FUZZ_CHECK(plain.refused);
        FUZZ_CHECK(fuzz::isOneLine(error.what()));
        FUZZ_CHECK(std::string_view(error.what()).ends_with(" (see commpare --help)"));
        return 0;
    }
    FUZZ_CHECK(!plain.refused);
    FUZZ_CHECK(commandLine.action == plain.action);
    FUZZ_CHECK(commandLine.positional.size() == plain.positional.size() + 1);
    for (std::size_t i = 0; i < plain.positional.size(); ++i) {
        FUZZ_CHECK(commandLine.positional[i + 1] == plain.positional[i]);
    }
    checkOptions(plain, commandLine.options);
    bool argumentsAsGiven = true;
    for (const std::string& argument : arguments) {
        argumentsAsGiven = argumentsAsGiven && !argument.starts_with("--");
    }
    if (noOptions && argumentsAsGiven) {
        FUZZ_CHECK(commandLine.action == commpare::CommandAction::Run);
    }
    if (commandLine.action != commpare::CommandAction::Run) {
        return 0;
    }

    commpare::RunEnvironment environment;
    if (pieces.seedGiven) {
        environment.seed = pieces.texts[kSeedPiece];
    }
    if (pieces.threadsGiven) {
        environment.threads = pieces.texts[kThreadsPiece];
    }
    RunRequest request = commpare::requestOf(commandLine, environment);
    checkOptions(plain, request);
    checkConversions(commandLine.positional, request);
    const std::string& networkFile = commandLine.positional[7];
    FUZZ_CHECK(request.networkFile == networkFile);
    FUZZ_CHECK(request.referenceFile == commandLine.positional[8]);
    const std::string resultName =
        expectedResultName(networkFile, request.firstObjective, request.secondObjective);
    FUZZ_CHECK(commpare::resultFileName(networkFile, request.firstObjective,
                                        request.secondObjective) == resultName);
    request.truthFile = "/dev/null";  // the ground truth is not under test here

    const commpare::Resolution resolution = commpare::resolve(request);
    checkThreadsAndSeed(pieces, request, resolution);
    const auto reason = commpare::endlessLoopReason(resolution.settings);
    checkEndlessLoopReason(request, reason.has_value());
    FUZZ_CHECK(!reason ||
               (fuzz::isOneLine(*reason) && hasErrorStartingWith(resolution.diagnostics, *reason)));
    FUZZ_CHECK(!plainlyWarned(commandLine.positional, request) ||
               hasSeverity(resolution.diagnostics, commpare::Severity::Warning));
    if (stopsTheRun(resolution.diagnostics, request.strict)) {
        return 0;
    }
    FUZZ_CHECK(resolution.settings.search == commpare::parseSearchKind(request.search, "search"));
    // Options before the arguments may have taken some of them: the files are
    // then not the placed ones, and nothing is read.
    if (networkFile != network.path || request.referenceFile != reference.path) {
        return 0;
    }

    const bool weights = request.weights;
    const fuzz::PlainNetwork plainNetwork = network.kind == FileKind::written
                                                ? fuzz::plainReadNetwork(networkText, weights)
                                                : fuzz::PlainNetwork{};
    // Objective 9 refuses weights that are not whole, which the plain reading
    // does not judge; a total next to the largest double may go either way.
    const bool mayRefuseWeights =
        weights && (request.firstObjective == 9 || request.secondObjective == 9 ||
                    plainNetwork.nearLargestTotal);
    commpare::SearchSettings settings = resolution.settings;
    settings.threads = 1;
    try {
        commpare::Diagnostics notes;
        const commpare::RunInputs inputs = commpare::loadRunInputs(request, settings, {}, notes);
        FUZZ_CHECK(plainNetwork.accepted);
        FUZZ_CHECK(reference.kind == FileKind::written);
        FUZZ_CHECK(inputs.network.weighted() == weights);
        fuzz::checkNetworkShape(inputs.network);
        FUZZ_CHECK(fuzz::rowsOf(inputs.network) == plainNetwork.rows);
        FUZZ_CHECK(!weights || inputs.network.weightList() == plainNetwork.weights);
        FUZZ_CHECK(fuzz::sameBits(inputs.referenceData, readReferenceText(referenceText)));
        FUZZ_CHECK(inputs.settings.seed == resolution.settings.seed);
        if (!stopsTheRun(notes, request.strict)) {
            commpare::EvolutionRun run(inputs, commpare::RunObserver{});
            const int nodeCount = inputs.network.nodeCount();
            FUZZ_CHECK(run.mutationCount() >= 0 && run.mutationCount() <= nodeCount / 2);
            FUZZ_CHECK(run.mutationCount() == commpare::mutationCountFor(nodeCount));
            FUZZ_CHECK(run.random().state() == resolution.settings.seed);
            FUZZ_CHECK(run.archive().size() == 0);
        }
    } catch (const commpare::RunFailure& stop) {
        FUZZ_CHECK(plainNetwork.accepted && reference.kind != FileKind::written);
        FUZZ_CHECK(stop.consoleMessage() == "Warning: Can not open file1!\n");
    } catch (const commpare::InputError& error) {
        FUZZ_CHECK(!plainNetwork.accepted || mayRefuseWeights);
        FUZZ_CHECK(fuzz::isOneLine(error.what()));
        FUZZ_CHECK(std::string_view(error.what()).substr(0, network.path.size()) == network.path);
    }
    // Construction never writes the results file, whatever happened.
    std::error_code ignored;
    FUZZ_CHECK(!fs::exists(resultName, ignored));
    return 0;
}
