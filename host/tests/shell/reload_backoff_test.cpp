/*
 * Checks the waiting time ReloadBackoff gives before each reload. The tests pass in the time
 * themselves, so minutes go by without sleeping.
 */
#include "shell/reload_backoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace turnora::shell {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ReloadBackoff, ReloadsAtOnceThenWaitsLongerForEachCloseEndUpToAMinute) {
    ReloadBackoff backoff;
    auto now = ReloadBackoff::Clock::time_point{} + std::chrono::hours(1);
    std::vector<long long> delays;
    for (int i = 0; i < 10; ++i) {
        delays.push_back(backoff.next_delay(now).count());
        now += seconds(1);
    }
    // The first delay is zero, then one second doubles each time; 32000 would become 64000 but is
    // held at 60000.
    EXPECT_EQ(delays, (std::vector<long long>{0, 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000,
                                              60000}));
}

TEST(ReloadBackoff, AQuietSpellStartsOver) {
    ReloadBackoff backoff;
    auto now = ReloadBackoff::Clock::time_point{} + std::chrono::hours(1);
    EXPECT_EQ(backoff.next_delay(now), milliseconds(0));
    EXPECT_EQ(backoff.next_delay(now + seconds(5)), milliseconds(1000));
    // Two minutes after the previous call the count starts again, so the delay drops from 1000 to
    // 0.
    EXPECT_EQ(backoff.next_delay(now + seconds(5) + std::chrono::minutes(2)), milliseconds(0));
}

}  // namespace
}  // namespace turnora::shell
