#pragma once

#include <chrono>

namespace turnora::shell {

// How long to wait before reloading the page after the web process ended.
// The first end is answered at once; ends that follow each other closely wait
// twice as long each time, up to one minute, so a page that kills its web
// process on load cannot spin the machine. A quiet spell resets the count.
class ReloadBackoff {
  public:
    using Clock = std::chrono::steady_clock;

    // Delay in [0 ms, 60 s] for an end observed at `now`.
    std::chrono::milliseconds next_delay(Clock::time_point now);

  private:
    int streak_ = 0;
    Clock::time_point last_end_{};
};

}  // namespace turnora::shell
