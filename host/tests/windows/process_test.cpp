// The CreateProcessW child runner against real children: this program started
// again in one of its child modes (support.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/windows/win32_process.h"
#include "support.h"

namespace turnora::platform {
namespace {

using namespace std::chrono_literals;

// The parent's side: "--child" goes in front, so `main` hands the rest to `testing::run_child`,
// with the mode as first argument. A child still running after `bound` is expected to be killed.
Result<ProcessOutcome> run_child(std::vector<std::string> args,
                                 std::chrono::milliseconds bound = 30s) {
    args.insert(args.begin(), "--child");
    Win32ProcessRunner runner;
    return runner.run({testing::this_program().string(), args}, bound);
}

TEST(Win32ProcessRunner, ReportsTheExitStatusAndBothStreams) {
    struct Case {
        std::string exit, out_hex, err_hex;
        int status;
        std::string output, error;
    };
    // The expected text is split after \xAD because a hex escape takes in all the hex digits that
    // follow, and "da" would become part of it. The status 70000 does not fit in 8 bits, so a
    // runner that cut it down would fail here.
    const std::vector<Case> cases{
        {"0", "", "", 0, "", ""},
        {"3", "7361c3ad6461", "6572726f", 3,
         "sa\xC3\xAD"
         "da",
         "erro"},
        // Invalid UTF-8 becomes U+FFFD; line ends are passed on as they are.
        {"255", "610d0a62", "6572726fff", 255, "a\r\nb", "erro\xEF\xBF\xBD"},
        {"70000", "", "", 70000, "", ""},
    };
    for (const Case& c : cases) {
        // The streams travel as hex so that any byte survives the command line. Empty texts must
        // arrive as empty arguments: if they were dropped, the child's `args.at(3)` would throw.
        const auto outcome = run_child({"write", c.exit, c.out_hex, c.err_hex});
        ASSERT_TRUE(outcome.is_ok()) << outcome.error();
        EXPECT_EQ(outcome.value().exit_status, c.status) << c.exit;
        EXPECT_EQ(outcome.value().output, c.output) << c.exit;
        EXPECT_EQ(outcome.value().error, c.error) << c.exit;
        EXPECT_FALSE(outcome.value().timed_out) << c.exit;
    }
}

TEST(Win32ProcessRunner, LargeOutputOnBothStreamsDoesNotBlock) {
    // Far more than a pipe holds, written to standard error first.
    const auto outcome = run_child({"flood", "1000000"});
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    // The child blocks on standard error as soon as that pipe is full, before it writes any
    // output. A runner that read output to its end first would wait for a child that is waiting
    // for it.
    EXPECT_EQ(outcome.value().output, std::string(1'000'000, 'o'));
    EXPECT_EQ(outcome.value().error, std::string(1'000'000, 'e'));
}

TEST(Win32ProcessRunner, StandardInputIsAtEndOfFile) {
    const auto outcome = run_child({"drain"});
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    // The number is the count of bytes the child read. With an input left open and silent, the
    // child would hang in its first read.
    EXPECT_EQ(outcome.value().output, "fim 0");
}

TEST(Win32ProcessRunner, EachArgumentArrivesAsItWasGiven) {
    // The hard cases of Windows quoting. "C:\Program Files\x\" needs quotes for its space, and
    // then its last backslash must be doubled, or it would escape the closing quote. The brackets
    // in the answer show where each argument begins and ends, the empty one included.
    const std::vector<std::string> tricky{
        "a b",        "\"q\" & | < > ^ %PATH%", "",
        "trailing\\", "C:\\Program Files\\x\\", "back\\\\\"slash",
        "Recepção €", "/D:Caixa \"2\"",         "tab\there",
    };
    std::vector<std::string> args{"args"};
    args.insert(args.end(), tricky.begin(), tricky.end());
    const auto outcome = run_child(args);
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    std::string expected;
    for (const auto& arg : tricky) {
        expected += "[" + arg + "]";
    }
    EXPECT_EQ(outcome.value().output, expected);
}

TEST(Win32ProcessRunner, ProgramThatCannotBeStartedGivesTheSystemsWords) {
    Win32ProcessRunner runner;
    const auto outcome = runner.run({"turnora-no-such-program", {}}, 30s);
    ASSERT_FALSE(outcome.is_ok());
    // A start failure is an error of `run` itself, not an outcome with a status. The expected
    // words are asked of the system, so the test holds in any display language.
    EXPECT_EQ(outcome.error(), testing::system_words(ERROR_FILE_NOT_FOUND));
}

bool has_ended(DWORD pid) {
    // An id that can no longer be opened counts as ended. Otherwise the wait allows five seconds,
    // as a killed process may take a moment to go.
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        return true;
    }
    const bool ended = ::WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

// How long starting and ending a child takes here: under Wine on a busy
// machine it can take seconds, so bounds that a child must outlast are set
// from it.
std::chrono::milliseconds start_cost() {
    // Measured once, on the first call, and kept for later ones.
    static const std::chrono::milliseconds cost = [] {
        const auto started = std::chrono::steady_clock::now();
        (void)run_child({"write", "0", "", ""});
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
    }();
    return cost;
}

TEST(Win32ProcessRunner, StuckChildIsKilledAtTheBoundWithWhatItStarted) {
    // Room for the child and its grandchild to start before the bound passes.
    const auto bound = 3 * start_cost() + 2s;
    // With a start cost of 400 ms the bound is 3 × 0.4 + 2 = 3.2 s, and the run must be over
    // within 13.2 s. In "hang-closed" both pipes reach their end while the child lives on, so the
    // end of the streams must not be taken for the end of the process.
    for (const char* mode : {"hang-with-grandchild", "hang-closed"}) {
        const auto started = std::chrono::steady_clock::now();
        const auto outcome = run_child({mode}, bound);
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(outcome.is_ok()) << outcome.error();
        EXPECT_TRUE(outcome.value().timed_out) << mode;
        EXPECT_NE(outcome.value().exit_status, 0) << mode;
        // What was written before the kill must not be lost.
        EXPECT_EQ(outcome.value().output, "antes") << mode;
        EXPECT_LT(took, bound + 10s) << mode;
        if (mode == std::string("hang-with-grandchild")) {
            // The child reports the grandchild's id on standard error. An empty text would make
            // `std::stoul` throw, so the test stops here first.
            ASSERT_FALSE(outcome.value().error.empty()) << "the grandchild was not started";
            EXPECT_TRUE(has_ended(std::stoul(outcome.value().error)))
                << "the grandchild outlived the bound";
        }
    }
}

TEST(Win32ProcessRunner, ChildThatEndsIsNotHeldUpByWhatItLeftRunning) {
    const auto started = std::chrono::steady_clock::now();
    // The bound is far above the grandchild's 120 s, so it cannot end the wait. A runner that read
    // the pipes to their end would return after about 120 s and fail the 60 s limit below.
    const auto outcome = run_child({"leave-grandchild"}, 300s);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    EXPECT_FALSE(outcome.value().timed_out);
    EXPECT_EQ(outcome.value().exit_status, 0);
    EXPECT_EQ(outcome.value().output, "antes");
    EXPECT_LT(took, 60s) << "waited for the grandchild, which holds the pipes for two minutes";
    // The grandchild was left alone; the test ends it.
    const HANDLE grandchild =
        ::OpenProcess(PROCESS_TERMINATE, FALSE, std::stoul(outcome.value().error));
    // Null when the grandchild is already gone, and then there is nothing to end.
    if (grandchild != nullptr) {
        ::TerminateProcess(grandchild, 0);
        ::CloseHandle(grandchild);
    }
}

}  // namespace
}  // namespace turnora::platform
