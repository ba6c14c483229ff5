/*
 * Passes page messages through a PageLog whose output goes into a vector and whose clock is a
 * local variable, so the rate limit can be tested without waiting. Control characters come out
 * escaped, and long text is cut to 256 bytes with its full size noted.
 */
#include "health/page_log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace turnora::health {
namespace {

using namespace std::chrono_literals;
using Line = std::pair<LogLevel, std::string>;

TEST(PageLog, OneBoundedLineEachAtItsLevelAndAFewAMinute) {
    std::vector<Line> lines;
    PageLog::Clock::time_point now{};
    PageLog log([&](LogLevel level, std::string_view line) { lines.emplace_back(level, line); },
                [&] { return now; });

    log.write(LogLevel::warning, "[App] falha\n\x1b[2J ao \"atualizar\"");
    log.write(LogLevel::info, std::string(1000, 'a'));
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], (Line{LogLevel::warning, "[App] falha\\n\\u{1b}[2J ao \"atualizar\""}));
    EXPECT_EQ(lines[1], (Line{LogLevel::info, std::string(256, 'a') + "…(truncated, 1000 bytes)"}));

    // A page that logs in a loop: 30 a minute pass, the rest is counted.
    lines.clear();
    for (int i = 0; i < 100; ++i) {
        log.write(LogLevel::info, "[App] loop");
    }
    // Of the 100 writes 28 pass, which leaves the 72 that the notice reports below.
    EXPECT_EQ(lines.size(), 28U) << "30 a minute, two already written";
    now += 10s;  // five lines' worth
    // The first line let through again brings the notice with it, placed before the line itself.
    log.write(LogLevel::error, "[App] later");
    ASSERT_GE(lines.size(), 30U);
    EXPECT_EQ(lines[28],
              (Line{LogLevel::warning,
                    "[page] 72 lines of the page left out: it wrote more than 30 a minute"}));
    EXPECT_EQ(lines[29], (Line{LogLevel::error, "[App] later"}));
}

}  // namespace
}  // namespace turnora::health
