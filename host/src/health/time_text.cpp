/*
 * Converts time points to text and back. The UTC form keeps milliseconds and can be read again by
 * parse_utc_text; the local forms stop at the day or the second and have no reader here. The
 * conversions fill a std::tm of their own through gmtime_r and localtime_r, so calls share no
 * buffer.
 */
#include "health/time_text.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace turnora::health {
namespace {

std::string format_tm(const std::tm& tm, const char* format) {
    std::array<char, 64> buffer{};
    const std::size_t n = std::strftime(buffer.data(), buffer.size(), format, &tm);
    // strftime returns 0 when the result does not fit in the 64 characters, which gives an empty
    // string.
    return {buffer.data(), n};
}

std::tm local_tm(TimePoint at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    return tm;
}

// Reads exactly `width` decimal digits at `pos`.
std::optional<int> digits(std::string_view text, std::size_t pos, std::size_t width) {
    if (pos + width > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::string utc_text(TimePoint at) {
    // floor, unlike a cast, rounds down before 1970 too, so the fraction stays within 0 to 999.
    // Half a second before the epoch is second -1 plus 500 ms, written 1969-12-31T23:59:59.500Z.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(at);
    const auto seconds = std::chrono::floor<std::chrono::seconds>(ms);
    const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    std::array<char, 8> fraction{};
    std::snprintf(fraction.data(), fraction.size(), ".%03d",
                  static_cast<int>((ms - seconds).count()));
    return format_tm(tm, "%Y-%m-%dT%H:%M:%S") + fraction.data() + "Z";
}

std::optional<TimePoint> parse_utc_text(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS[.mmm]Z
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    // The size test comes before the separators and also covers the read of text[19] below. Short
    // input has already failed in digits, which checks its range before it reads.
    if (!year || !month || !day || !hour || !minute || !second || text.size() < 20 ||
        text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    std::size_t pos = 19;
    int millis = 0;
    if (text[pos] == '.') {
        const auto fraction = digits(text, pos + 1, 3);
        if (!fraction) {
            return std::nullopt;
        }
        millis = *fraction;
        pos += 4;
    }
    // Nothing may follow the Z. With a fraction pos is now 23, so the text must have exactly 24
    // characters.
    if (pos + 1 != text.size() || text[pos] != 'Z') {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // date.ok() turns away days such as 30 February. A second of 60 is accepted for leap seconds,
    // and the sum below carries it over: 23:59:60 becomes 00:00:00 of the next day.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    return TimePoint(std::chrono::sys_days(date)) + std::chrono::hours(*hour) +
           std::chrono::minutes(*minute) + std::chrono::seconds(*second) +
           std::chrono::milliseconds(millis);
}

std::string local_day(TimePoint at) {
    return format_tm(local_tm(at), "%Y-%m-%d");
}

std::string local_time_text(TimePoint at) {
    return format_tm(local_tm(at), "%Y-%m-%d %H:%M:%S");
}

}  // namespace turnora::health
