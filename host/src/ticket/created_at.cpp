/*
 * Reads a timestamp in one of several written forms into a local date and time, and formats such a
 * value for display. parse_created_at tries the forms in turn, each with a fresh Cursor, so a
 * failed attempt leaves nothing behind. The RFC 3339 form carries an offset and goes through
 * to_local, which converts it to the process's time zone; the wall-clock forms are taken as local
 * time just as written. Leftover text or an impossible date makes an attempt fail.
 */
#include "ticket/created_at.h"

#include <cstdio>
#include <ctime>

namespace turnora::ticket {

namespace {

// 2000 is a leap year, 1900 is not.
bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, since it indexes the table; is_real checks that first.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    // Counts years from March, so that the leap day is the last day of its year; January and
    // February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // Rounds down for negative years too: -1 falls in era -1, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 31 for
    // April.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era 4 gives 584388 and doe is 135080; together they make 719468, so the
    // result is 0.
    return era * 146097 + doe - 719468;
}

// A left-to-right reader of the text; every step either matches and moves on
// or fails and leaves the reader unusable (`ok` false).
class Cursor {
  public:
    explicit Cursor(std::string_view text) : rest_(text) {}

    // Exactly `count` decimal digits.
    int digits(int count) {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (rest_.empty() || rest_.front() < '0' || rest_.front() > '9') {
                // Nothing sets ok_ back to true, so callers can run a whole series of steps and
                // check once at the end.
                ok_ = false;
                return 0;
            }
            value = value * 10 + (rest_.front() - '0');
            rest_.remove_prefix(1);
        }
        return value;
    }

    void expect(char c) {
        if (rest_.empty() || rest_.front() != c) {
            ok_ = false;
            return;
        }
        rest_.remove_prefix(1);
    }

    // One of `choices`; returns which one, or '\0' after failing.
    char one_of(std::string_view choices) {
        if (rest_.empty() || choices.find(rest_.front()) == std::string_view::npos) {
            ok_ = false;
            return '\0';
        }
        const char c = rest_.front();
        rest_.remove_prefix(1);
        return c;
    }

    [[nodiscard]] bool at(char c) const { return !rest_.empty() && rest_.front() == c; }

    // One or more digits after the point; digits past the ninth are read and dropped.
    std::uint32_t fraction() {
        expect('.');
        std::uint32_t nanos = 0;
        int count = 0;
        while (!rest_.empty() && rest_.front() >= '0' && rest_.front() <= '9') {
            // Stopping at nine digits also keeps the value below 10^9, which fits 32 bits.
            if (count < 9) {
                nanos = nanos * 10 + static_cast<std::uint32_t>(rest_.front() - '0');
            }
            ++count;
            rest_.remove_prefix(1);
        }
        if (count == 0) {
            ok_ = false;
        }
        // Scales a short fraction up to nanoseconds: ".25" reads as 25 and becomes 250000000.
        for (; count < 9; ++count) {
            nanos *= 10;
        }
        return nanos;
    }

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] bool done() const { return ok_ && rest_.empty(); }

  private:
    std::string_view rest_;
    bool ok_ = true;
};

// Date and time as written; `separators` are the characters allowed between them.
LocalDateTime read_date_time(Cursor& in, std::string_view separators) {
    LocalDateTime t;
    t.year = in.digits(4);
    in.expect('-');
    t.month = in.digits(2);
    in.expect('-');
    t.day = in.digits(2);
    in.one_of(separators);
    t.hour = in.digits(2);
    in.expect(':');
    t.minute = in.digits(2);
    in.expect(':');
    t.second = in.digits(2);
    return t;
}

// The month is tested before days_in_month uses it. No lower bound is needed for the time, as
// digits never gives a negative number. Second 60 passes, for leap seconds.
bool is_real(const LocalDateTime& t) {
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= days_in_month(t.year, t.month) &&
           t.hour <= 23 && t.minute <= 59 && t.second <= 60;
}

// Offset east of UTC in seconds, from "Z", "z" or "+HH:MM" / "-HH:MM".
std::optional<int> read_offset(Cursor& in) {
    const char sign = in.one_of("Zz+-");
    if (sign == 'Z' || sign == 'z' || !in.ok()) {
        return in.ok() ? std::optional<int>(0) : std::nullopt;
    }
    const int hours = in.digits(2);
    in.expect(':');
    const int minutes = in.digits(2);
    if (!in.ok() || hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    const int seconds = (hours * 60 + minutes) * 60;
    // "-03:00" gives -10800.
    return sign == '-' ? -seconds : seconds;
}

std::optional<LocalDateTime> to_local(const LocalDateTime& zoned, int offset_seconds) {
    // A leap second is placed on the last ordinary second of its minute, so the
    // printed minute stays the one it belongs to.
    const int second = zoned.second == 60 ? 59 : zoned.second;
    // Local time minus its offset is UTC: 12:00 at -03:00 becomes 15:00.
    const std::int64_t utc = days_from_civil(zoned.year, zoned.month, zoned.day) * 86400 +
                             std::int64_t{zoned.hour} * 3600 + std::int64_t{zoned.minute} * 60 +
                             second - offset_seconds;
    const auto instant = static_cast<std::time_t>(utc);
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) {
        return std::nullopt;
    }
    LocalDateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    // Puts back the 60 that was lowered to 59 for the conversion.
    t.second = zoned.second == 60 ? 60 : local.tm_sec;
    t.nanosecond = zoned.nanosecond;
    return t;
}

std::optional<LocalDateTime> parse_rfc3339(std::string_view text) {
    Cursor in(text);
    LocalDateTime t = read_date_time(in, "Tt ");
    if (in.at('.')) {
        t.nanosecond = in.fraction();
    }
    const std::optional<int> offset = read_offset(in);
    // Fields read after a failed step may be meaningless, so the reader is checked before the
    // date.
    if (!offset || !in.done() || !is_real(t)) {
        return std::nullopt;
    }
    return to_local(t, *offset);
}

std::optional<LocalDateTime> parse_wall_clock(std::string_view text, char separator,
                                              bool with_fraction) {
    Cursor in(text);
    // The view points at the parameter itself, which outlives the call.
    LocalDateTime t = read_date_time(in, std::string_view(&separator, 1));
    if (with_fraction) {
        t.nanosecond = in.fraction();
    }
    if (!in.done() || !is_real(t)) {
        return std::nullopt;
    }
    return t;
}

}  // namespace

std::optional<LocalDateTime> parse_created_at(std::string_view text) {
    // A wall-clock text fails here because read_offset finds no zone: "2024-05-01 10:00:00" is
    // taken by the next attempt.
    if (auto t = parse_rfc3339(text)) {
        return t;
    }
    if (auto t = parse_wall_clock(text, ' ', false)) {
        return t;
    }
    if (auto t = parse_wall_clock(text, 'T', false)) {
        return t;
    }
    return parse_wall_clock(text, 'T', true);
}

std::string format_time(const LocalDateTime& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
    return text;
}

std::string format_date_time(const LocalDateTime& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", t.day, t.month, t.year, t.hour,
                  t.minute);
    return text;
}

}  // namespace turnora::ticket
