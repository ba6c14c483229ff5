// The POSIX child-process runner against real children, and the UTF-8
// reading it shares with the printer listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf8.h"
#include "platform/linux/posix_process.h"

namespace turnora::platform {
namespace {

// Starts real children to check what PosixProcessRunner promises, and uses plain tables for the
// UTF-8 repair and the timeout text. Most runner tests pass a script through this helper, which
// makes a new runner for each call and allows 30 seconds unless told otherwise. A child that ran
// gives an ok result whatever its exit status or timeout; a failed result means the program could
// not be started.
Result<ProcessOutcome> run_sh(const std::string& script,
                              std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    PosixProcessRunner runner;
    return runner.run({"sh", {"-c", script}}, bound);
}

TEST(Utf8Lossy, EachMaximalInvalidSubsequenceBecomesOneReplacement) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // E2 82 begins a valid character, so the cut-off pair gives one replacement. ED cannot be
    // followed by A0, nor F4 by 90, so those sequences break at the first byte and each byte gets
    // its own. The literals are split before "b" and "A" because a hex escape would swallow those
    // letters as digits.
    const std::vector<Case> cases{
        {"", ""},
        {"Recepção €𝄞", "Recepção €𝄞"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},  // truncated at the end
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD"
         "A"},                                                     // truncated before ASCII
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two bad bytes
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::make_valid(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
    }
}

TEST(PosixProcessRunner, CapturesBothStreamsAndTheExitStatus) {
    const auto outcome = run_sh("printf 'saída'; printf 'erro\\377' >&2; exit 3");
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    EXPECT_EQ(outcome.value().exit_status, 3);
    EXPECT_EQ(outcome.value().output, "saída");
    EXPECT_EQ(outcome.value().error, "erro\xEF\xBF\xBD");
    EXPECT_FALSE(outcome.value().timed_out);
}

// A runner that read stdout to its end before stderr would hang here: the child blocks on a full
// stderr pipe and never reaches its stdout.
TEST(PosixProcessRunner, LargeOutputOnBothStreamsDoesNotBlock) {
    // Far more than a pipe holds, written to stderr first, then stdout.
    const auto outcome = run_sh(
        "head -c 1000000 /dev/zero | tr '\\0' e >&2; head -c 1000000 /dev/zero | tr '\\0' o");
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    EXPECT_EQ(outcome.value().output, std::string(1'000'000, 'o'));
    EXPECT_EQ(outcome.value().error, std::string(1'000'000, 'e'));
}

// With an open, silent input, cat would wait until the bound and "fim" would not be printed.
TEST(PosixProcessRunner, StandardInputIsAtEndOfFile) {
    const auto outcome = run_sh("cat; echo fim");
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    EXPECT_EQ(outcome.value().output, "fim\n");
}

TEST(PosixProcessRunner, ArgumentsReachTheProgramUnchanged) {
    PosixProcessRunner runner;
    // No shell is involved, so $(x) and the pipe stay text. printf repeats its format for each
    // argument, which makes the empty last one visible as [].
    const auto outcome =
        runner.run({"printf", {"[%s]", "a b", "\"q\" & $(x) ;|", ""}}, std::chrono::seconds(30));
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    EXPECT_EQ(outcome.value().output, "[a b][\"q\" & $(x) ;|][]");
}

TEST(PosixProcessRunner, ProgramThatCannotBeStartedGivesTheSystemsWords) {
    PosixProcessRunner runner;
    const auto outcome = runner.run({"turnora-no-such-program", {}}, std::chrono::seconds(30));
    ASSERT_FALSE(outcome.is_ok());
    EXPECT_EQ(outcome.error(), "No such file or directory");
}

TEST(PosixProcessRunner, StuckChildIsKilledAtTheBound) {
    // Killing only the shell would leave the first script's sleep holding the pipes, so waiting
    // for their end could take 600 seconds. In the second the pipes end while the child lives, so
    // their end must not be taken for its exit.
    const std::vector<std::string> stuck{
        "printf antes; sleep 600 & wait",          // its own child holds the pipes too
        "printf antes; exec >&- 2>&-; sleep 600",  // closed its output and carried on
    };
    for (const std::string& script : stuck) {
        const auto outcome = run_sh(script, std::chrono::milliseconds(300));
        ASSERT_TRUE(outcome.is_ok()) << outcome.error();
        EXPECT_TRUE(outcome.value().timed_out) << script;
        EXPECT_NE(outcome.value().exit_status, 0) << script;
        EXPECT_EQ(outcome.value().output, "antes") << script;
    }
}

TEST(TimeoutText, SaysTheBoundInSeconds) {
    EXPECT_EQ(timeout_text(std::chrono::seconds(60)), "tempo esgotado após 60 s");
    EXPECT_EQ(timeout_text(std::chrono::milliseconds(1500)), "tempo esgotado após 1,5 s");
    // To a tenth: what is left of a deadline reads as the deadline.
    EXPECT_EQ(timeout_text(std::chrono::milliseconds(250)), "tempo esgotado após 0,3 s");
    // 29.962 rounds to 30.0, and a zero tenth is not written.
    EXPECT_EQ(timeout_text(std::chrono::milliseconds(29'962)), "tempo esgotado após 30 s");
}

}  // namespace
}  // namespace turnora::platform
