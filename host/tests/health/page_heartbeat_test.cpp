#include "health/page_heartbeat.h"

#include <gtest/gtest.h>

namespace turnora::health {
namespace {

using namespace std::chrono_literals;

TEST(PageHeartbeat, APageIsAliveWhileItsReportsKeepComing) {
    PageHeartbeat heartbeat(15s);
    const auto t0 = PageHeartbeat::Clock::now();
    const struct {
        std::chrono::seconds at;
        std::uint64_t reports;
        bool alive;
    } ticks[] = {
        {0s, 0, true},                    // the count starts
        {5s, 1, true},                    // a report
        {19s, 1, true},                   // 14 s without one
        {20s, 1, false},                  // 15 s: the page hangs
        {40s, 1, false}, {45s, 2, true},  // it answers again
    };
    for (const auto& tick : ticks) {
        EXPECT_EQ(heartbeat.alive(tick.reports, t0 + tick.at), tick.alive) << tick.at.count();
    }
    EXPECT_EQ(heartbeat.silence(), 0ms);
}

}  // namespace
}  // namespace turnora::health
