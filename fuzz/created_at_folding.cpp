// Any text as an issue time and as a printed text: a time that is read has
// real calendar fields and prints as "HH:MM" and "DD/MM/YYYY HH:MM"; folding
// gives one 7-bit byte for each character.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/utf8.h"
#include "promise.h"
#include "ticket/created_at.h"
#include "ticket/text_folding.h"

namespace {

bool digits_at(const std::string& text, std::initializer_list<std::size_t> at) {
    for (const std::size_t i : at) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

int days_in(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

// A fixed zone for the conversions: three hours behind UTC, no daylight time.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    setenv("TZ", "<-03>3", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace turnora::ticket;
    using turnora::fuzz::promise;
    const std::string_view text = turnora::fuzz::as_text(data, size);

    if (const auto time = parse_created_at(text)) {
        promise(time->month >= 1 && time->month <= 12, "a real month");
        promise(time->day >= 1 && time->day <= days_in(time->year, time->month), "a real day");
        promise(time->hour >= 0 && time->hour <= 23 && time->minute >= 0 && time->minute <= 59 &&
                    time->second >= 0 && time->second <= 60,
                "a real time of day");
        promise(time->nanosecond < 1'000'000'000, "a fraction below one second");
        promise(time->year >= -1 && time->year <= 10000, "at most one year past what is written");
        const std::string hm = format_time(*time);
        promise(hm.size() == 5 && hm[2] == ':' && digits_at(hm, {0, 1, 3, 4}), "HH:MM");
        if (time->year >= 0 && time->year <= 9999) {
            const std::string dt = format_date_time(*time);
            promise(dt.size() == 16 && dt[2] == '/' && dt[5] == '/' && dt[10] == ' ' &&
                        dt[13] == ':' && digits_at(dt, {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15}),
                    "DD/MM/YYYY HH:MM");
        }
    }

    const std::string folded = fold_to_ascii(text);
    std::size_t characters = 0;
    turnora::utf8::for_each_code_point(text, [&](char32_t) { ++characters; });
    promise(folded.size() == characters, "one byte for each character");
    for (const char c : folded) {
        promise(static_cast<unsigned char>(c) < 0x80, "7-bit bytes only");
    }
    return 0;
}
