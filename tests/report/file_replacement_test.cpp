#include "report/file_replacement.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "report/sha256.h"

namespace commpare {
namespace {

namespace fs = std::filesystem;

// The digests of FIPS 180-4's examples: one block, two blocks after padding
// (56 bytes leave no room for the length), and a million bytes.
TEST(Sha256, StandardExamples) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
    }
}

class FileReplacement : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("commpare_replace_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        std::ofstream(name("r.txt")) << "earlier text";
        std::ofstream(name("r.json")) << "earlier json";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string name(const char* file) const { return (folder_ / file).string(); }
    std::string read(const char* file) const {
        std::ifstream in(name(file));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

TEST_F(FileReplacement, PairIsReplacedAndLeavesNoTemporaryOrLock) {
    EXPECT_FALSE(replaceFilePair({name("r.txt"), "new text"}, {name("r.json"), "new json"}));
    EXPECT_EQ(read("r.txt"), "new text");
    EXPECT_EQ(read("r.json"), "new json");
    EXPECT_EQ(files(), (std::vector<std::string>{"r.json", "r.txt"}));
}

// The second file cannot be written (its folder is missing): neither file
// changes, and the failure names the file and the cause.
TEST_F(FileReplacement, FailureOfEitherFileKeepsTheEarlierPair) {
    const std::string missing = (folder_ / "missing" / "r.json").string();
    const auto failure = replaceFilePair({name("r.txt"), "new text"}, {missing, "new json"});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->file, missing);
    EXPECT_EQ(failure->cause, "No such file or directory");
    EXPECT_EQ(read("r.txt"), "earlier text");
    EXPECT_EQ(read("r.json"), "earlier json");
    EXPECT_EQ(files(), (std::vector<std::string>{"r.json", "r.txt"}));

    const auto single = replaceFile({missing, "new json"});
    ASSERT_TRUE(single);
    EXPECT_EQ(single->cause, "No such file or directory");
}

// While another holder has the lock beside the pair, nothing is renamed; the
// holder removes the lock file before letting go, and the waiting writer
// then takes a fresh lock of its own. It says once that it waits; a writer
// that finds the lock free says nothing.
TEST_F(FileReplacement, RenamesWaitForTheLockBesideThePair) {
    std::atomic<int> waits{0};
    EXPECT_FALSE(replaceFilePair({name("r.txt"), "free text"}, {name("r.json"), "free json"},
                                 [&] { ++waits; }));
    EXPECT_EQ(waits, 0) << "the lock was free";
    const std::string lockName = name("r.txt.lock");
    const int held = ::open(lockName.c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        EXPECT_FALSE(replaceFilePair({name("r.txt"), "new text"}, {name("r.json"), "new json"},
                                     [&] { ++waits; }));
        done = true;
    });
    while (waits == 0) {
        std::this_thread::yield();  // the writer tells before it waits
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done);
    EXPECT_EQ(read("r.txt"), "free text");
    ::unlink(lockName.c_str());
    ::close(held);
    writer.join();
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(read("r.txt"), "new text");
    EXPECT_EQ(read("r.json"), "new json");
    EXPECT_EQ(files(), (std::vector<std::string>{"r.json", "r.txt"}));
}

// A symbolic link at the lock's name, dangling or not, is never followed: the
// write fails naming the lock, nothing appears at the link's target, and the
// check before a run finds the same.
TEST_F(FileReplacement, TheLockIsNeverOpenedThroughASymbolicLink) {
    std::ofstream(name("existing")) << "untouched";
    for (const char* target : {"absent", "existing"}) {
        const std::string lockName = name("r.txt.lock");
        ASSERT_EQ(::symlink(name(target).c_str(), lockName.c_str()), 0);
        const auto failure =
            replaceFilePair({name("r.txt"), "new text"}, {name("r.json"), "new json"});
        ASSERT_TRUE(failure) << target;
        EXPECT_EQ(failure->file, lockName);
        EXPECT_EQ(failure->cause,
                  "it is a symbolic link, and the lock beside the results is never opened "
                  "through one; remove it");
        const auto before = pairLockProblem(name("r.txt"));
        ASSERT_TRUE(before) << target;
        EXPECT_EQ(before->cause, failure->cause);
        EXPECT_FALSE(fs::exists(name("absent"))) << "nothing made at the link's target";
        EXPECT_EQ(read("existing"), "untouched");
        EXPECT_EQ(read("r.txt"), "earlier text");
        EXPECT_EQ(files(), (std::vector<std::string>{"existing", "r.json", "r.txt", "r.txt.lock"}));
        ::unlink(lockName.c_str());
    }
    EXPECT_FALSE(pairLockProblem(name("r.txt")));
}

// A child process that writes the pair and stops at the lock, which the test
// holds on `held` (closed in the child, which would otherwise keep the lock
// with it): it has both temporaries written and held. Returns its id once it
// waits.
pid_t writerStoppedAtTheLock(const std::string& text, const std::string& json, int held) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(held);
        ::close(ready[0]);
        replaceFilePair({text, "child text"}, {json, "child json"},
                        [&] { [[maybe_unused]] const auto written = ::write(ready[1], "w", 1); });
        ::_exit(0);
    }
    ::close(ready[1]);
    char told = 0;
    [[maybe_unused]] const auto got = ::read(ready[0], &told, 1);
    ::close(ready[0]);
    return told == 'w' ? child : -1;
}

std::vector<std::string> temporariesOf(const std::vector<std::string>& names, pid_t writer) {
    std::vector<std::string> found;
    const std::string mark = "." + std::to_string(writer) + ".";
    for (const std::string& n : names) {
        if (n.find(mark) != std::string::npos && n.ends_with(".partial")) {
            found.push_back(n);
        }
    }
    return found;
}

// A killed writer's temporaries are removed by the next write into the
// folder; a living writer's stay, and so do files that only look alike.
TEST_F(FileReplacement, TemporariesNoOneHoldsAreRemovedByTheNextWrite) {
    const std::string lockName = name("r.txt.lock");
    const int held = ::open(lockName.c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const pid_t killed = writerStoppedAtTheLock(name("r.txt"), name("r.json"), held);
    const pid_t living = writerStoppedAtTheLock(name("r.txt"), name("r.json"), held);
    ASSERT_GT(killed, 0);
    ASSERT_GT(living, 0);
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_EQ(temporariesOf(files(), killed).size(), 2u);
    const std::vector<std::string> livingTemporaries = temporariesOf(files(), living);
    ASSERT_EQ(livingTemporaries.size(), 2u);
    // Names a writer does not make: not hexadecimal, no process id, another ending.
    for (const char* alike : {"r.txt.12.0000000g.partial", "r.txt.0000abcd.partial",
                              "r.txt.12.0000abcd.partial.bak", "notes.partial"}) {
        std::ofstream(name(alike)) << "kept";
    }

    EXPECT_FALSE(replaceFile({name("other.txt"), "other"}));
    EXPECT_TRUE(temporariesOf(files(), killed).empty()) << "the killed writer's are removed";
    EXPECT_EQ(temporariesOf(files(), living), livingTemporaries) << "the living writer's stay";
    EXPECT_TRUE(fs::exists(name("r.txt.12.0000000g.partial")));
    EXPECT_TRUE(fs::exists(name("notes.partial")));

    ::unlink(lockName.c_str());
    ::close(held);
    ASSERT_EQ(::waitpid(living, &status, 0), living);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(read("r.txt"), "child text");
    EXPECT_EQ(read("r.json"), "child json");
    EXPECT_TRUE(temporariesOf(files(), living).empty());
}

TEST_F(FileReplacement, FolderCheckCreatesNothing) {
    EXPECT_FALSE(folderWriteProblem(name("new.txt")));
    const auto missing = folderWriteProblem((folder_ / "missing" / "r.txt").string());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->cause, "No such file or directory");
    EXPECT_EQ(files(), (std::vector<std::string>{"r.json", "r.txt"}));
}

}  // namespace
}  // namespace commpare
