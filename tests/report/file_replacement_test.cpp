#include "report/file_replacement.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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
// then takes a fresh lock of its own.
TEST_F(FileReplacement, RenamesWaitForTheLockBesideThePair) {
    const std::string lockName = name("r.txt.lock");
    const int held = ::open(lockName.c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        EXPECT_FALSE(replaceFilePair({name("r.txt"), "new text"}, {name("r.json"), "new json"}));
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done);
    EXPECT_EQ(read("r.txt"), "earlier text");
    ::unlink(lockName.c_str());
    ::close(held);
    writer.join();
    EXPECT_EQ(read("r.txt"), "new text");
    EXPECT_EQ(read("r.json"), "new json");
    EXPECT_EQ(files(), (std::vector<std::string>{"r.json", "r.txt"}));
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
