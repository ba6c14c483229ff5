// The jobs the kiosk sent and what became of them, with a clock the test
// moves: how long a failure shows, when each job is looked at, and the
// bounds. (A job waiting too long is the scheduler's to tell: it counts the
// jobs of every sender.)
#include "platform/job_ledger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace turnora::platform {
namespace {

using namespace std::chrono_literals;
using Reasons = std::vector<std::string>;

class Ledger : public ::testing::Test {
  protected:
    JobLedger ledger{{.followed = 3, .first_look = 500ms, .longest_gap = 4s}};
    JobLedger::TimePoint t0 = JobLedger::Clock::now();
};

TEST_F(Ledger, AFailedJobShowsUntilALaterJobPrints) {
    ledger.sent(7, "Recibo", t0);
    EXPECT_EQ(ledger.observed(7, JobPhase::aborted, t0 + 1s),
              "[print_ticket] job 7 on Recibo ended aborted");
    EXPECT_EQ(ledger.reasons("Recibo"), Reasons{"job-aborted"});

    ledger.sent(8, "Recibo", t0 + 2s);
    EXPECT_EQ(ledger.observed(8, JobPhase::canceled, t0 + 3s),
              "[print_ticket] job 8 on Recibo ended canceled");
    EXPECT_EQ(ledger.reasons("Recibo"), Reasons{"job-canceled"}) << "the latest failure";

    ledger.sent(9, "Recibo", t0 + 4s);
    EXPECT_EQ(ledger.observed(9, JobPhase::completed, t0 + 5s),
              "[print_ticket] job 9 on Recibo printed; the printer prints again");
    EXPECT_EQ(ledger.reasons("Recibo"), Reasons{});
}

TEST_F(Ledger, AStoppedJobIsLoggedOnceAndStillFollowed) {
    ledger.sent(7, "Recibo", t0);
    EXPECT_EQ(ledger.observed(7, JobPhase::stopped, t0 + 1s),
              "[print_ticket] job 7 on Recibo stopped (its queue is stopped)");
    EXPECT_EQ(ledger.observed(7, JobPhase::stopped, t0 + 2s), std::nullopt);
    EXPECT_EQ(ledger.reasons("Recibo"), Reasons{"job-stopped"});
    // The queue is started again and the job prints after all.
    EXPECT_NE(ledger.observed(7, JobPhase::completed, t0 + 31s), std::nullopt);
    EXPECT_EQ(ledger.reasons("Recibo"), Reasons{});
}

TEST_F(Ledger, LooksAtEachJobLessOftenTheLongerItWaits) {
    ledger.sent(7, "Recibo", t0);
    EXPECT_EQ(ledger.due(t0), std::vector<int>{});
    EXPECT_EQ(ledger.next_look(), t0 + 500ms);
    EXPECT_EQ(ledger.due(t0 + 500ms), std::vector<int>{7});
    JobLedger::TimePoint now = t0 + 500ms;
    std::vector<std::chrono::milliseconds> gaps;
    for (int look = 0; look < 5; ++look) {
        ledger.observed(7, JobPhase::waiting, now);
        gaps.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(*ledger.next_look() - now));
        now = *ledger.next_look();
    }
    EXPECT_EQ(gaps, (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 4s, 4s}));
}

TEST_F(Ledger, FollowsABoundedNumberOfJobs) {
    for (int id = 1; id <= 3; ++id) {
        EXPECT_EQ(ledger.sent(id, "Recibo", t0), std::nullopt);
    }
    EXPECT_EQ(ledger.sent(4, "Recibo", t0), 1) << "the oldest is let go";
    EXPECT_EQ(ledger.observed(1, JobPhase::aborted, t0), std::nullopt) << "no longer followed";
    EXPECT_EQ(ledger.due(t0 + 1s), (std::vector<int>{2, 3, 4}));

    // Failures are kept for as many printers, the oldest let go first.
    for (int id = 2; id <= 4; ++id) {
        ledger.observed(id, JobPhase::aborted, t0);
    }
    ledger.sent(5, "P1", t0);
    ledger.observed(5, JobPhase::aborted, t0);
    ledger.sent(6, "P2", t0);
    ledger.observed(6, JobPhase::aborted, t0);
    ledger.sent(7, "P3", t0);
    ledger.observed(7, JobPhase::aborted, t0);
    EXPECT_EQ(ledger.reasons("Recibo"), Reasons{});
    EXPECT_EQ(ledger.reasons("P3"), Reasons{"job-aborted"});
}

TEST_F(Ledger, AJobThePrintSystemForgotIsLetGoQuietly) {
    ledger.sent(7, "Recibo", t0);
    EXPECT_EQ(ledger.observed(7, JobPhase::gone, t0 + 1s), std::nullopt);
    EXPECT_EQ(ledger.next_look(), std::nullopt);
    EXPECT_EQ(ledger.reasons("Recibo"), Reasons{});
}

}  // namespace
}  // namespace turnora::platform
