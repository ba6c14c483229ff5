/*
 * Sorts each end by its gap from the one before: streak_ counts ends less than two minutes apart,
 * and last_end_ is the point the next gap is measured from.
 */
#include "shell/reload_backoff.h"

#include <algorithm>
#include <cstdint>

namespace turnora::shell {

namespace {

constexpr auto kQuietSpell = std::chrono::minutes(2);
constexpr auto kFirstWait = std::chrono::milliseconds(1000);
constexpr auto kLongestWait = std::chrono::milliseconds(60'000);

}  // namespace

std::chrono::milliseconds ReloadBackoff::next_delay(Clock::time_point now) {
    if (streak_ > 0 && now - last_end_ >= kQuietSpell) {
        streak_ = 0;
    }
    last_end_ = now;
    const int previous = streak_;
    streak_ = std::min(streak_ + 1, 16);
    if (previous == 0) {
        return std::chrono::milliseconds(0);
    }
    // Streaks of 1, 2 and 3 give 1, 2 and 4 s; 7 gives 64 s, cut to 60.
    const std::chrono::milliseconds grown =
        kFirstWait * (std::int64_t{1} << std::min(previous - 1, 10));
    return std::min(kLongestWait, grown);
}

}  // namespace turnora::shell
