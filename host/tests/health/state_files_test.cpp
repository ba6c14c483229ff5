/*
 * Tests where state is kept, how a file is replaced in one step and how a lock shows that a kiosk
 * is running. It uses real files, a second thread and a forked process, because the promises
 * concern what others see at the same moment or after a sudden death. The tests that touch the
 * disk work in a temporary folder of their own.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/json.h"
#include "health/state_files.h"

namespace turnora::health {
namespace {

namespace fs = std::filesystem;

// Owns a new folder and deletes it with its contents at the end of the test. Copying and moving
// are ruled out because a second owner would delete the same folder.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "turnora-health-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a writable string, and the
        // pattern holds the real path afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempFolder() { fs::remove_all(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    TempFolder(TempFolder&&) = delete;
    TempFolder& operator=(TempFolder&&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A file that cannot be opened gives an empty string, not an error. The atomic-write test depends
// on this: empty text is not valid JSON, so a moment without the file counts as a broken read.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An absolute first argument wins. Otherwise the folder lies under .local/state in the home
// folder, and if that is missing or relative as well there is no answer.
TEST(StateFolder, FollowsTheXdgRules) {
    EXPECT_EQ(state_folder("/var/kiosk/state", "/home/totem"),
              fs::path("/var/kiosk/state/turnora-totem"));
    EXPECT_EQ(state_folder(nullptr, "/home/totem"),
              fs::path("/home/totem/.local/state/turnora-totem"));
    EXPECT_EQ(state_folder("", "/home/totem"), fs::path("/home/totem/.local/state/turnora-totem"));
    EXPECT_EQ(state_folder("relative/state", "/home/totem"),
              fs::path("/home/totem/.local/state/turnora-totem"))
        << "a relative XDG_STATE_HOME is ignored";
    EXPECT_EQ(state_folder(nullptr, nullptr), std::nullopt);
    EXPECT_EQ(state_folder(nullptr, "totem"), std::nullopt);
}

TEST(WriteFileAtomically, AReaderNeverSeesAHalfWrittenRecord) {
    const TempFolder folder;
    const fs::path path = folder.path() / "health.json";
    // Written before the thread starts, so the very first read already finds a complete record.
    ASSERT_TRUE(write_file_atomically(path, R"({"n": -1})"));
    // Large and small records in turn: a file rewritten in place would be
    // caught short or mixed.
    const std::string padding(std::size_t{256} * 1024, 'x');
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int n = 0; n < 200; ++n) {
            const Json record = {{"n", n}, {"pad", n % 2 == 0 ? padding : std::string()}};
            if (!write_file_atomically(path, record.dump())) {
                // Stopping early is enough to report a failed write: the last record would then
                // not be number 199, which is checked after the join.
                break;
            }
        }
        done = true;
    });
    int reads = 0;
    int broken = 0;
    while (!done) {
        // With exceptions turned off, half a record gives a discarded value that can be counted
        // instead of ending the loop.
        const Json read = Json::parse(read_all(path), nullptr, false);
        ++reads;
        if (read.is_discarded() || !read.contains("n")) {
            ++broken;
        }
    }
    writer.join();
    EXPECT_EQ(broken, 0) << "of " << reads << " reads";
    EXPECT_EQ(Json::parse(read_all(path))["n"], 199);
    // Mode 0644: the owner writes, and the group and others may read.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST(WriteFileAtomically, AFailureKeepsTheOldFileAndLeavesNothingBehind) {
    const TempFolder folder;
    const fs::path taken = folder.path() / "record";
    // Makes the write fail at its last step, when the temporary file already exists. The single
    // entry counted below is this folder, so the temporary file must have been removed.
    fs::create_directory(taken);  // renaming a file over a folder fails
    const Status failed = write_file_atomically(taken, "{}");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("cannot rename"), std::string::npos) << failed.error();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);

    // Here the parent folder does not exist, so the write fails at its first step; it does not
    // create the folder.
    const Status missing = write_file_atomically(folder.path() / "gone" / "health.json", "{}");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("cannot create a file beside"), std::string::npos);
}

TEST(KioskLock, IsHeldWhileItsHolderLives) {
    const TempFolder folder;
    const fs::path path = folder.path() / "kiosk.lock";
    EXPECT_FALSE(kiosk_lock_held(path)) << "no file: no kiosk";
    {
        auto lock = KioskLock::acquire(path);
        ASSERT_TRUE(lock) << lock.error();
        EXPECT_TRUE(kiosk_lock_held(path));
        // This second attempt comes from the same process and must still be refused. POSIX record
        // locks made with fcntl would let it through, since they belong to the process.
        const auto second = KioskLock::acquire(path);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error(), "another kiosk holds " + path.string());
        // The process id must still be there after the refused attempt, so a loser may not empty
        // the file.
        EXPECT_EQ(read_all(path), std::to_string(::getpid()) + "\n");
    }
    EXPECT_FALSE(kiosk_lock_held(path)) << "released with its holder";
}

// The child takes the lock, reports through the pipe and then sleeps with the lock still in scope.
// SIGKILL leaves it no chance to clean up, so the release has to come from the system.
TEST(KioskLock, DiesWithAKilledHolder) {
    const TempFolder folder;
    const fs::path path = folder.path() / "kiosk.lock";
    int ready[2] = {-1, -1};
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        auto lock = KioskLock::acquire(path);
        const char said = lock ? '1' : '0';
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &said, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char said = 0;
    // Waits until the child has tried the lock. The parent has closed its own write end, so a
    // child that dies early ends the read with 0 bytes instead of blocking it.
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(said, '1');
    EXPECT_TRUE(kiosk_lock_held(path));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Checked only after waitpid, when the child is certainly gone and its descriptors are closed.
    EXPECT_FALSE(kiosk_lock_held(path)) << "a kiosk killed outright is not running";
}

}  // namespace
}  // namespace turnora::health
