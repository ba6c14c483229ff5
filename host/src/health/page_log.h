#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

#include "common/log.h"

namespace turnora::health {

// The page's own lines in the kiosk's log (the page tags them itself, as
// "[App] ..."): each on one line with its control characters escaped and
// its length bounded, and at most kPageLinesPerMinute a minute, so a page
// that logs in a loop cannot flood the journal. Lines left out are counted
// and said with the next line written. Safe from any thread.
class PageLog {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kPageLinesPerMinute = 30;

    explicit PageLog(LogSink log, std::function<Clock::time_point()> now = Clock::now);

    void write(LogLevel level, std::string_view text);

  private:
    LogSink log_;
    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    double allowance_ = kPageLinesPerMinute;
    Clock::time_point last_;
    std::uint64_t left_out_ = 0;
};

}  // namespace turnora::health
