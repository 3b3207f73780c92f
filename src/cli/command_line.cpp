/*
 * Splits the command line into positional arguments and options, and supplies the usage and
 * version texts. parseCommandLine walks the arguments once, writes option values into line.options
 * and sets line.action, and throws InputError at the first bad option. Only when the action is
 * still Run after that walk does it check the number of positional arguments. requestOf then joins
 * the converted positional values with the options, and it relies on that count having been
 * checked.
 */
#include "cli/command_line.h"

#include <string_view>

#include "model/input_error.h"
#include "model/text_fields.h"
#include "objectives/objective_table.h"
#include "request/arguments.h"
#include "request/option_values.h"
#include "search/answer_rules.h"

#ifndef COMMPARE_VERSION
// Fallback for a build that does not define the version. A definition from outside must be a
// string literal or something else that can be appended to a std::string.
#define COMMPARE_VERSION "unknown"
#endif

namespace commpare {

namespace {

// Adds the pointer to --help to every message raised here. Being noreturn, it lets callers such as
// threadCount end in a call to it without a return value.
[[noreturn]] void usageError(const std::string& message) {
    throw InputError(message + " (see commpare --help)");
}

// Rethrows the parser's own message through usageError, so that a bad thread count carries the
// same --help hint as the other option errors.
int threadCount(std::string_view text, const char* what) {
    try {
        return parseThreadCount(text, what);
    } catch (const InputError& error) {
        usageError(error.what());
    }
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    // With argc 0 a placeholder takes the program name's place, which keeps the first real
    // argument at index 1.
    line.positional.push_back(argc > 0 ? argv[0] : "commpare");
    // The short form counts only as the sole argument. Anywhere else "-h" has a single dash and is
    // taken as a positional argument.
    if (argc == 2 && std::string_view(argv[1]) == "-h") {
        line.action = CommandAction::Help;
        return line;
    }
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        // Two dashes are required, so a negative number such as -1 for archiveSize stays
        // positional. The stored pointers are those of argv, which must therefore outlive the
        // CommandLine.
        if (optionsEnded || !argument.starts_with("--")) {
            line.positional.push_back(argv[i]);
            continue;
        }
        // The marker itself is not kept. After it, even a file name that begins with "--" is
        // positional.
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = argument;
        std::string_view value;
        bool inlineValue = false;
        // Splits at the first equals sign only, so "--truth=a=b" gives the name --truth and the
        // value a=b.
        if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            inlineValue = true;
        }
        // Without an inline value this consumes the next argument by advancing the loop's i, so it
        // may be called only once per option. The next argument is taken whatever it looks like:
        // "--truth --quiet" names a file called --quiet. An inline value may be empty, as in
        // "--truth=", and is left for the option's own check.
        auto takeValue = [&](std::string_view meaning) {
            if (!inlineValue) {
                if (i + 1 >= argc) {
                    usageError(std::string(name) + " needs a value: " + std::string(meaning));
                }
                value = argv[++i];
            }
            return value;
        };
        // Refuses "--quiet=" as well, since the equals sign alone marks an inline value.
        auto noValue = [&] {
            if (inlineValue) {
                usageError(std::string(name) + " takes no value");
            }
        };
        // Parsing goes on after an action option, so a later bad option still throws, and of
        // several action options the last one wins. Repeated value options likewise keep the last
        // value.
        if (name == "--help") {
            noValue();
            line.action = CommandAction::Help;
        } else if (name == "--version") {
            noValue();
            line.action = CommandAction::Version;
        } else if (name == "--objectives") {
            noValue();
            line.action = CommandAction::ListObjectives;
        } else if (name == "--weights") {
            noValue();
            line.options.weights = true;
        } else if (name == "--quiet") {
            noValue();
            line.options.quiet = true;
        } else if (name == "--strict") {
            noValue();
            line.options.strict = true;
        } else if (name == "--threads") {
            line.options.threads = threadCount(takeValue("a number of threads"), "--threads");
        } else if (name == "--search") {
            const std::string_view kind = takeValue("design or guided");
            try {
                // Called only for its check; the request keeps the text itself, not the parsed
                // kind.
                parseSearchKind(kind, "--search");
            } catch (const InputError& error) {
                usageError(error.what());
            }
            line.options.search = std::string(kind);
        } else if (name == "--select") {
            const std::string_view rule = takeValue("stable or knee");
            line.options.select = answerRuleOf(rule);
            // An empty result marks an unknown rule. Past this check the option always holds a
            // value, so an unset select means that --select was not given.
            if (!line.options.select) {
                usageError("--select: expected stable or knee, got '" + excerpt(rule) + "'");
            }
        } else if (name == "--converge") {
            const std::string_view text = takeValue("a number of generations");
            const DigitRun digits = scanDigits(text, 0xFFFFFFFFull);
            // The scan limit is wider than int, so 2147483648 can scan without saturating and
            // needs the last comparison to be refused. What passes fits the cast to int below. A
            // sign or trailing text fails the length test.
            if (digits.length == 0 || digits.length != text.size() || digits.saturated ||
                digits.value > 2147483647ull) {
                usageError(
                    "--converge: expected a whole number of generations from 0 (off) to "
                    "2147483647, got '" +
                    excerpt(text) + "'");
            }
            line.options.convergeAfter = static_cast<int>(digits.value);
        } else if (name == "--truth") {
            const std::string_view file = takeValue("a ground-truth file");
            if (file.empty()) {
                usageError("--truth: expected a file name, got an empty text");
            }
            line.options.truthFile = std::string(file);
        } else {
            usageError("unknown option '" + excerpt(name) + "'");
        }
    }
    // The extra one is the program name at index 0. Help, Version and ListObjectives skip the
    // count, so "commpare --version" needs no positional arguments.
    if (line.action == CommandAction::Run &&
        line.positional.size() != static_cast<std::size_t>(kArgumentCount) + 1) {
        line.action = CommandAction::WrongCount;
    }
    return line;
}

// Call it only for a line whose action is Run, because convertArguments reads positional entries 1
// to 13 unchecked. Options are copied field by field, since assigning the whole options object
// would overwrite the thirteen converted values with its defaults. A new option therefore needs
// its own line here, or its value is parsed and then lost.
RunRequest requestOf(const CommandLine& commandLine, RunEnvironment environment) {
    RunRequest request = convertArguments(commandLine.positional.data());
    const RunRequest& o = commandLine.options;
    request.threads = o.threads;
    request.search = o.search;
    request.convergeAfter = o.convergeAfter;
    request.quiet = o.quiet;
    request.weights = o.weights;
    request.truthFile = o.truthFile;
    request.strict = o.strict;
    request.select = o.select;
    request.environment = std::move(environment);
    return request;
}

std::string usageLine() {
    return "usage: commpare [options] exitType archiveSize populationSize generationCount\n"
           "                crossoverRate mutationRate networkFile referenceFile measureType\n"
           "                selectionType networkCount firstObjective secondObjective\n";
}

// Starts with the synopsis from usageLine, so the two cannot differ. The objective ids come from
// objectiveIdList, while the option list is plain text and must be kept in step with
// parseCommandLine by hand.
std::string usageText() {
    return usageLine() +
           "\n"
           "Two-objective evolutionary community detection for comparing\n"
           "community-quality functions. All thirteen arguments are required, in order:\n"
           "\n"
           "   1 exitType         echoed in the report, nothing else\n"
           "   2 archiveSize      capacity of the Pareto archive (negative: no limit)\n"
           "   3 populationSize   initial population and offspring per generation\n"
           "   4 generationCount  generations to run (at least one always runs)\n"
           "   5 crossoverRate    probability of a crossover pass, 0 to 1\n"
           "   6 mutationRate     probability of an extra mutation pass, 0 to 1\n"
           "   7 networkFile      the network: 'node<TAB>neighbour' per line, nodes\n"
           "                      numbered from 1, grouped by node in order, every\n"
           "                      edge listed in both directions\n"
           "   8 referenceFile    reference points for selection type 2: a header line,\n"
           "                      then 'tag tag value value tag' records; the file must\n"
           "                      exist and be writable whatever the selection type\n"
           "   9 measureType      0 NMI against the ground truth (--truth, default\n"
           "                      community.txt: 'node<TAB>label' per node); 1 none;\n"
           "                      2, 3, 4 NMI against fixed layouts of the 128-node\n"
           "                      benchmark (two halves; 32 + 96; four quarters)\n"
           "  10 selectionType    0 list the archive; 1 maximum modularity;\n"
           "                      2 maximum distance from the reference points\n"
           "  11 networkCount     1 (other values only print a warning)\n"
           "  12 firstObjective   objective ids, two different ones of " +
           objectiveIdList(true) +
           "\n"
           "  13 secondObjective  (commpare --objectives lists them)\n"
           "\n"
           "Options (anywhere on the line; '--' ends them):\n"
           "  --threads N         evaluate candidates on N threads (default: all\n"
           "                      hardware threads); the output is the same for any N\n"
           "  --search KIND       design (default) or guided: how candidates are made\n"
           "  --converge K        stop once K generations in a row have added no point\n"
           "                      beyond the front (a hundredth of its span in both\n"
           "                      values); generationCount stays the cap. 0 is off,\n"
           "                      as without the option (Python: converge=0)\n"
           "  --weights           read the third column of each network line as the\n"
           "                      weight of that entry (a finite number above 0);\n"
           "                      every objective then sums weights where it counts\n"
           "                      entries. Without it the column is ignored\n"
           "  --quiet             leave the network listing and the generation lines\n"
           "                      off standard output\n"
           "  --truth FILE        ground truth for measure type 0\n"
           "  --select RULE       stable or knee: choose one answer by a rule in place\n"
           "                      of selectionType (stable: objectives 16 and 17 only);\n"
           "                      the results file is the full report of that member\n"
           "  --strict            a warning about the arguments or inputs is an error:\n"
           "                      its line, exit status 2, no results files (sweeps)\n"
           "  --objectives        print the objective table and exit\n"
           "  --help, -h          print this text and exit\n"
           "  --version           print the version and exit\n"
           "\n"
           "Environment:\n"
           "  COMMPARE_SEED       seed of the run (0 to 4294967295); without it a fresh\n"
           "                      seed is drawn. The seed is printed on standard error.\n"
           "  COMMPARE_THREADS    thread count when --threads is not given\n"
           "\n"
           "Output files, beside the network file, each written whole or not at all:\n"
           "  <networkFile>_<first>_<second>_result.txt   the results report\n"
           "  <networkFile>_<first>_<second>_result.json  every figure of the run,\n"
           "                      with the memberships of the selected members\n"
           "\n"
           "Exit status: 0 when the run completes (warnings included); 1 for bad\n"
           "input, a file that cannot be opened or written, or a wrong argument count;\n"
           "2 for a warning under --strict.\n"
           "\n"
           "Example (Zachary's karate club, objectives 16 and 17, full report):\n"
           "  cd examples/karate\n"
           "  COMMPARE_SEED=1 commpare 1 100 100 50 0.8 0.2 karate.txt reference.txt \\\n"
           "      0 2 1 16 17\n";
}

// The leading std::string makes the additions string concatenation; two literals cannot be added
// with +.
std::string versionText() {
    return std::string("commpare ") + COMMPARE_VERSION + "\n";
}

}  // namespace commpare
