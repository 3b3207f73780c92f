#pragma once

// Running the built `commpare` executable in a test.
//
// A Sandbox is a fresh temporary folder holding a working folder `work/`
// (the current directory of every run, so that relative file names and
// "community.txt" resolve there) and, beside it, the captured standard output
// and standard error of the last run. Nothing but the test's own files and what
// the tool writes ever lands in `work/`, so `fileNames()` lists exactly the
// inputs plus the produced files. The folder is removed with the Sandbox
// (set COMMPARE_E2E_KEEP=1 to keep it; its path is then printed).
//
// A run is fork + execve with an explicit argument vector and an explicit
// environment: COMMPARE_SEED (when given), PATH and the sanitizer option
// variables of the test process (so that a sanitizer build reports the same
// way inside and outside), and whatever the caller adds. No locale variables are passed, so
// the network listing's labels come out in UTF-8. Standard input is /dev/null,
// and standard error is a file, never a terminal, so no progress line is drawn.
// A run that outlives a generous watchdog is killed by SIGALRM and shows as
// `signal == SIGALRM`, so a hang fails the test instead of stalling it.
//
// Typical use:
//
//   Sandbox box;
//   box.copyIn(std::filesystem::path(COMMPARE_EXAMPLES) / "karate" / "karate.txt");
//   box.write("reference.txt", "header\n1 0 0.0 1.0 1\n");
//   RunArguments args;               // karate defaults, see below
//   args.selectionType = 0;
//   RunOutcome r = box.run(args.list(), seeded("7"));
//   EXPECT_TRUE(r.exitedWith(0)) << r.describe();
//   std::string results = box.read(args.resultFileName());

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace commpare::e2e {

// Whole text of a file, byte for byte; empty (and a test failure) when it
// cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

// Lines of a text split at '\n', without their line ends. A text that ends
// with '\n' gives no empty last line; a final piece without '\n' is a line of
// its own (check the end separately where it matters). "" gives no lines.
inline std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// How a run ended and what it printed.
struct RunOutcome {
    bool exited = false;  // ended through exit or return from main
    int exitStatus = -1;  // valid when exited
    int signal = 0;       // the terminating signal when !exited
    std::string out;      // standard output
    std::string err;      // standard error

    bool exitedWith(int status) const { return exited && exitStatus == status; }
    // For failure messages: the ending and both streams' heads.
    std::string describe() const {
        std::ostringstream s;
        if (exited) {
            s << "exit status " << exitStatus;
        } else {
            s << "killed by signal " << signal;
        }
        s << "\n--- stderr ---\n"
          << err.substr(0, 2000) << "\n--- stdout (tail) ---\n"
          << (out.size() > 2000 ? out.substr(out.size() - 2000) : out);
        return s.str();
    }
};

struct RunOptions {
    // COMMPARE_SEED; nullopt leaves the variable unset (the tool then picks a
    // seed of its own).
    std::optional<std::string> seed = "1";
    // Further "NAME=value" entries of the environment.
    std::vector<std::string> environment;
    // The executable; the build's commpare by default.
    std::string binary = COMMPARE_BINARY;
};

// Options with only the seed set.
inline RunOptions seeded(std::string seed) {
    RunOptions options;
    options.seed = std::move(seed);
    return options;
}

// The thirteen positional arguments, defaulting to a small karate run:
// archive 20, population 20, 5 generations, crossover 0.8, mutation 0.2,
// karate.txt and reference.txt, measure 0, selection 2, objectives 16 and 17.
// Real-valued and file arguments are text, so that any spelling can be passed.
struct RunArguments {
    std::string exitType = "1";
    std::string archiveSize = "20";
    std::string populationSize = "20";
    std::string generationCount = "5";
    std::string crossoverRate = "0.8";
    std::string mutationRate = "0.2";
    std::string networkFile = "karate.txt";
    std::string referenceFile = "reference.txt";
    std::string measureType = "0";
    std::string selectionType = "2";
    std::string networkCount = "1";
    std::string firstObjective = "16";
    std::string secondObjective = "17";

    std::vector<std::string> list() const {
        return {exitType,     archiveSize,    populationSize, generationCount, crossoverRate,
                mutationRate, networkFile,    referenceFile,  measureType,     selectionType,
                networkCount, firstObjective, secondObjective};
    }
    // The results file the tool names after the network file and objectives.
    std::string resultFileName() const {
        return networkFile + "_" + firstObjective + "_" + secondObjective + "_result.txt";
    }
    std::string jsonFileName() const {
        return networkFile + "_" + firstObjective + "_" + secondObjective + "_result.json";
    }
};

class Sandbox {
  public:
    Sandbox() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "commpare-e2e-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed for " << pattern;
        }
        root_ = pattern;
        std::filesystem::create_directory(workDir());
    }
    ~Sandbox() {
        const char* keep = std::getenv("COMMPARE_E2E_KEEP");
        if (keep != nullptr && std::string_view(keep) == "1") {
            std::printf("kept %s\n", root_.c_str());
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // The current directory of every run.
    std::filesystem::path workDir() const { return root_ / "work"; }
    std::filesystem::path file(std::string_view name) const { return workDir() / name; }

    void write(std::string_view name, std::string_view text) const { writeFile(file(name), text); }
    std::string read(std::string_view name) const { return readFile(file(name)); }
    bool exists(std::string_view name) const { return std::filesystem::exists(file(name)); }
    // Copies a file into the working folder, under its own name by default.
    void copyIn(const std::filesystem::path& source, std::string_view name = {}) const {
        const std::filesystem::path target =
            name.empty() ? workDir() / source.filename() : file(name);
        std::error_code error;
        std::filesystem::copy_file(source, target,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            ADD_FAILURE() << "cannot copy " << source << ": " << error.message();
        }
    }
    // Names of the entries in the working folder, sorted.
    std::vector<std::string> fileNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(workDir())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs the binary with `arguments` (argv[1..]) in the working folder and
    // waits for it.
    RunOutcome run(const std::vector<std::string>& arguments,
                   const RunOptions& options = {}) const {
        std::vector<std::string> environment;
        if (options.seed) {
            environment.push_back("COMMPARE_SEED=" + *options.seed);
        }
        for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) {
                environment.push_back(std::string(name) + "=" + value);
            }
        }
        environment.insert(environment.end(), options.environment.begin(),
                           options.environment.end());

        // Everything the child needs is prepared before fork: between fork and
        // execve only async-signal-safe calls are made.
        std::vector<std::string> argumentTexts{options.binary};
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv = pointersTo(argumentTexts);
        std::vector<char*> envp = pointersTo(environment);
        const std::string work = workDir().string();
        const std::string outPath = (root_ / "stdout").string();
        const std::string errPath = (root_ / "stderr").string();
        static constexpr char kExecFailed[] = "e2e: could not start the binary\n";

        const pid_t pid = ::fork();
        if (pid < 0) {
            ADD_FAILURE() << "fork failed";
            return {};
        }
        if (pid == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
                ::dup2(err, 2) < 0 || ::chdir(work.c_str()) != 0) {
                ::_exit(126);
            }
            ::alarm(kWatchdogSeconds);
            ::execve(argv[0], argv.data(), envp.data());
            [[maybe_unused]] const auto written = ::write(2, kExecFailed, sizeof kExecFailed - 1);
            ::_exit(127);
        }

        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                ADD_FAILURE() << "waitpid failed";
                return {};
            }
        }
        RunOutcome outcome;
        outcome.exited = WIFEXITED(status);
        outcome.exitStatus = outcome.exited ? WEXITSTATUS(status) : -1;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        outcome.out = readFile(outPath);
        outcome.err = readFile(errPath);
        return outcome;
    }

  private:
    // Long enough for any run of the suite under sanitizers, short enough that
    // a hang is noticed.
    static constexpr unsigned kWatchdogSeconds = 120;

    static std::vector<char*> pointersTo(std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts) {
            pointers.push_back(text.data());
        }
        pointers.push_back(nullptr);
        return pointers;
    }

    std::filesystem::path root_;
};

}  // namespace commpare::e2e
