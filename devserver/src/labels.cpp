/*
 * Turns moments and ticket numbers into the texts that are stored and shown. The three time
 * functions share civil, which shifts a moment by the UTC offset it carries before splitting it
 * into date and clock fields, so the machine's time zone is not consulted here.
 */
#include "labels.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace turnora::devserver {

namespace {

struct Civil {
    int year;
    unsigned month;
    unsigned day;
    long hour;
    long minute;
    long second;
};

Civil civil(const LocalTime& time) {
    using namespace std::chrono;
    // Both floors round towards the past, also before 1970, so the time of day is never negative.
    // 02:30 UTC with an offset of -10800 s becomes 23:30 on the day before.
    const auto local = floor<seconds>(time.at) + time.utc_offset;
    const auto day = floor<days>(local);
    const year_month_day ymd{day};
    const hh_mm_ss clock{local - day};
    return Civil{static_cast<int>(ymd.year()),
                 static_cast<unsigned>(ymd.month()),
                 static_cast<unsigned>(ymd.day()),
                 static_cast<long>(clock.hours().count()),
                 static_cast<long>(clock.minutes().count()),
                 static_cast<long>(clock.seconds().count())};
}

}  // namespace

std::string ticket_label(char prefix, bool priority, std::uint64_t number) {
    // The largest 64-bit number has 20 digits, so it fits here with its ending null.
    char digits[24] = {};
    std::snprintf(digits, sizeof digits, "%03llu", static_cast<unsigned long long>(number));
    std::string label = priority ? "P" : "";
    label += prefix;
    label += digits;
    return label;
}

std::string rfc3339(const LocalTime& time) {
    const Civil c = civil(time);
    const long offset_minutes = static_cast<long>(time.utc_offset.count() / 60);
    const char sign = offset_minutes < 0 ? '-' : '+';
    // The sign is printed apart, so the parts must be positive: -12600 s is -210 minutes, and 210
    // / 60 = 3 with 210 % 60 = 30 gives -03:30.
    const long magnitude = std::labs(offset_minutes);
    char text[40] = {};
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld%c%02ld:%02ld", c.year,
                  c.month, c.day, c.hour, c.minute, c.second, sign, magnitude / 60, magnitude % 60);
    return text;
}

std::string local_day(const LocalTime& time) {
    const Civil c = civil(time);
    char text[16] = {};
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", c.year, c.month, c.day);
    return text;
}

std::string display_time(const LocalTime& time) {
    const Civil c = civil(time);
    char text[40] = {};
    std::snprintf(text, sizeof text, "%02u/%02u/%04d às %02ld:%02ld", c.day, c.month, c.year,
                  c.hour, c.minute);
    return text;
}

}  // namespace turnora::devserver
