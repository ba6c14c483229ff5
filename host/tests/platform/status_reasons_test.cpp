// What each print system's own words mean in the kiosk's reasons: the ESC/POS
// real-time status bytes, CUPS queue states and job states, and the Windows
// spooler's flags. Pure tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/escpos_status.h"
#include "platform/linux/cups_status.h"
#include "platform/windows/spooler_status.h"

namespace turnora::platform {
namespace {

using Reasons = std::vector<std::string>;

// Checks the pure functions that translate each print system's raw state into one shared
// vocabulary of reasons, with no printer or spooler involved. ESC/POS answers, CUPS queue states
// and Windows spooler flags each become a list of reason words, and CUPS job states become a
// JobPhase. The lists are compared in order, and an empty one means nothing is reported against
// the printer. ESC/POS and the Windows spooler share a rule: a named cause such as an open cover
// or missing paper replaces the general "offline".
TEST(EscposStatus, RequestsAndAnswers) {
    EXPECT_EQ(status_request_bytes(StatusRequest::printer),
              (std::array<std::uint8_t, 3>{0x10, 0x04, 0x01}));
    EXPECT_EQ(status_request_bytes(StatusRequest::offline_cause),
              (std::array<std::uint8_t, 3>{0x10, 0x04, 0x02}));
    EXPECT_EQ(status_request_bytes(StatusRequest::paper),
              (std::array<std::uint8_t, 3>{0x10, 0x04, 0x04}));
    for (const int byte : {0x12, 0x16, 0x1A, 0x32, 0x52, 0x7E}) {
        EXPECT_TRUE(is_status_answer(static_cast<std::uint8_t>(byte))) << byte;
    }
    for (const int byte : {0x00, 0x10, 0x02, 0x13, 0x92, 0xFF, 0x0A}) {
        EXPECT_FALSE(is_status_answer(static_cast<std::uint8_t>(byte))) << byte;
    }
}

TEST(EscposStatus, ReasonsFromTheThreeAnswers) {
    struct Case {
        const char* what;
        EscposStatus answers;
        Reasons reasons;
    };
    // The answers stand in the order printer, offline cause, paper, and 0x12 is the quiet value of
    // each. Further bits carry the news: 0x1A adds 0x08 (offline), 0x16 adds 0x04 (cover) and 0x32
    // adds 0x20 (paper end). Cover or paper end explains being offline, so "offline" is left out;
    // paper near end does not, so 0x1A with 0x1E gives both. One missing answer is enough for
    // "offline".
    const std::vector<Case> cases{
        {"all well", {0x12, 0x12, 0x12}, {}},
        {"no answer at all", {std::nullopt, std::nullopt, std::nullopt}, {"offline"}},
        {"no answer to the paper request", {0x12, 0x12, std::nullopt}, {"offline"}},
        {"offline without a cause", {0x1A, 0x12, 0x12}, {"offline"}},
        {"an error", {0x12, 0x52, 0x12}, {"offline"}},
        {"cover open", {0x1A, 0x16, 0x12}, {"cover-open"}},
        {"stopped by paper end", {0x1A, 0x32, 0x72}, {"media-empty"}},
        {"paper end sensor only", {0x12, 0x12, 0x72}, {"media-empty"}},
        {"paper near end", {0x12, 0x12, 0x1E}, {"media-low"}},
        {"near end and offline", {0x1A, 0x12, 0x1E}, {"media-low", "offline"}},
        {"cover open and paper end", {0x1A, 0x36, 0x7E}, {"cover-open", "media-empty"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escpos_reasons(c.answers), c.reasons) << c.what;
    }
}

TEST(CupsStatus, ReasonsFromAQueueState) {
    // `outcome` keeps its default, so these rows depend on that default meaning the queue was
    // found.
    const auto found = [](int printer_state, Reasons ipp, bool accepting) {
        QueueState state;
        state.name = "Recibo";
        state.printer_state = printer_state;
        state.state_reasons = std::move(ipp);
        state.accepting_jobs = accepting;
        return state;
    };
    // Only the outcome is set: when no queue was read, it alone decides the reason.
    const auto outcome = [](QueueState::Outcome o) {
        QueueState state;
        state.outcome = o;
        return state;
    };
    struct Case {
        const char* what;
        QueueState state;
        Reasons reasons;
    };
    // State 5 gives "stopped", and the "paused" that comes with it adds nothing. The endings
    // -error, -warning and -report are removed before a word is matched, so "door-open-error" is
    // read as "door-open". That word and "interlock-open" both mean "cover-open", which is listed
    // once. Words not known to stop a ticket are dropped.
    const std::vector<Case> cases{
        {"idle", found(3, {"none"}, true), {}},
        {"printing", found(4, {"none"}, true), {}},
        {"disabled", found(5, {"paused"}, true), {"stopped"}},
        {"rejecting", found(3, {"none"}, false), {"not-accepting-jobs"}},
        {"disabled and rejecting", found(5, {"paused"}, false), {"stopped", "not-accepting-jobs"}},
        {"severity suffixes",
         found(3, {"media-empty-error", "cover-open-warning", "offline-report"}, true),
         {"media-empty", "cover-open", "offline"}},
        {"other words for the same",
         found(3, {"media-needed", "door-open-error", "interlock-open", "shutdown"}, true),
         {"media-empty", "cover-open", "offline"}},
        {"paper low and jammed",
         found(3, {"media-low-report", "media-jam-error"}, true),
         {"media-low", "media-jam"}},
        {"reasons that do not stop a ticket",
         found(3, {"toner-low-report", "connecting-to-device", "cups-waiting-for-job-completed"},
               true),
         {}},
        {"scheduler down", outcome(QueueState::Outcome::unreachable), {"scheduler-unreachable"}},
        {"no such queue", outcome(QueueState::Outcome::no_queue), {"unknown-printer"}},
        {"no default", outcome(QueueState::Outcome::no_default), {"no-printer"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cups_reasons(c.state), c.reasons) << c.what;
    }
}

TEST(CupsStatus, JobPhases) {
    using O = JobLookup::Outcome;
    // No answer is not the same as gone. JobLedger stops following a job that is gone, so a
    // scheduler that is briefly silent must give no phase at all.
    EXPECT_EQ(job_phase({O::no_answer, 0}), std::nullopt);
    EXPECT_EQ(job_phase({O::unknown, 0}), JobPhase::gone);
    const std::vector<std::pair<int, JobPhase>> states{
        {3, JobPhase::waiting},  {4, JobPhase::waiting},  {5, JobPhase::waiting},
        {6, JobPhase::stopped},  {7, JobPhase::canceled}, {8, JobPhase::aborted},
        {9, JobPhase::completed}};
    for (const auto& [state, phase] : states) {
        EXPECT_EQ(job_phase({O::found, state}), phase) << state;
    }
}

TEST(SpoolerStatus, ReasonsFromGetPrinterFlags) {
    struct Case {
        const char* what;
        SpoolerPrinterState state;
        Reasons reasons;
    };
    // The same number means different things by position: 0x400 is printing in the first member
    // and "use printer offline" in the second. Paper out hides both offline and the error flag,
    // while a pause does not explain being offline, so those two are both listed.
    const std::vector<Case> cases{
        {"idle", {0, 0, 0}, {}},
        {"printing and busy", {0x00000400 | 0x00000200, 0, 2}, {}},
        {"paused", {0x00000001, 0, 0}, {"stopped"}},
        {"paper out", {0x00000010, 0, 0}, {"media-empty"}},
        {"paper out, offline and an error",
         {0x00000010 | 0x00000080 | 0x00000002, 0, 0},
         {"media-empty"}},
        {"door open", {0x00400000, 0, 0}, {"cover-open"}},
        {"paper jam", {0x00000008, 0, 0}, {"media-jam"}},
        {"offline", {0x00000080, 0, 0}, {"offline"}},
        {"not available", {0x00001000, 0, 0}, {"offline"}},
        {"use printer offline", {0, 0x00000400, 0}, {"offline"}},
        {"being deleted", {0x00000004, 0, 0}, {"unknown-printer"}},
        {"paused and offline", {0x00000001 | 0x00000080, 0, 0}, {"stopped", "offline"}},
        {"toner low", {0x00020000, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spooler_reasons(c.state), c.reasons) << c.what;
    }
}

}  // namespace
}  // namespace turnora::platform
