/*
 * Lets lines through against an allowance that starts at 30, falls by one for each line written
 * and refills by half a line a second. write() settles the allowance under the mutex and logs
 * after releasing it.
 */
#include "health/page_log.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/quoted_text.h"

namespace turnora::health {

PageLog::PageLog(LogSink log, std::function<Clock::time_point()> now)
    : log_(std::move(log)), now_(std::move(now)), last_(now_()) {}

void PageLog::write(LogLevel level, std::string_view text) {
    std::uint64_t left_out = 0;
    {
        const std::lock_guard lock(mutex_);
        const Clock::time_point now = now_();
        const std::chrono::duration<double> passed = now - last_;
        last_ = now;
        // Four seconds give back 2 lines; the cap keeps a long silence from saving up more than
        // 30.
        allowance_ = std::min<double>(kPageLinesPerMinute,
                                      allowance_ + passed.count() * kPageLinesPerMinute / 60.0);
        if (allowance_ < 1.0) {
            ++left_out_;
            return;
        }
        allowance_ -= 1.0;
        // Takes the count and leaves 0 behind, so each left-out line is reported once.
        std::swap(left_out, left_out_);
    }
    if (left_out > 0) {
        log_.warning("[page] " + std::to_string(left_out) +
                     " lines of the page left out: it wrote more than " +
                     std::to_string(kPageLinesPerMinute) + " a minute");
    }
    log_.write(level, unquoted_text(logged_part(text)) + truncation_note(text));
}

}  // namespace turnora::health
