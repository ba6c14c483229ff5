/*
 * Checks which texts parse_created_at accepts and what a ticket then shows for them. A text with a
 * zone is converted to the local time of the process, while one without is kept as written. The
 * local zone is therefore part of each test, set through TZ before parsing and restored
 * afterwards. The helper shown joins parsing with both formats, so one table covers accepted and
 * refused texts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/ticket_files.h"
#include "ticket/created_at.h"

namespace turnora::ticket {
namespace {

struct Shown {
    std::string time;
    std::string date_time;
    // Lets EXPECT_EQ compare whole optionals, so a refused text simply equals nullopt.
    bool operator==(const Shown&) const = default;
};

std::optional<Shown> shown(const char* text) {
    const auto t = parse_created_at(text);
    if (!t) {
        return std::nullopt;
    }
    return Shown{format_time(*t), format_date_time(*t)};
}

// The kiosk runs three hours behind UTC, with no daylight saving.
class CreatedAt : public ::testing::Test {
  protected:
    // In TZ the sign counts hours west of UTC, so 3 means UTC-3; the part in angle brackets is
    // only the name. As a fixture member it is set before each test body and restored after it.
    testing::TimeZone zone_{"<-03>3"};
};

TEST_F(CreatedAt, ReadsTheAcceptedForms) {
    // With +05:30, 01:30 on 1 May is 20:00 UTC on 30 April, and so 17:00 local that day. A
    // fraction without a zone is read after a T but not after a space. Second 60 is accepted and
    // does not roll over to the next minute, but 61 is refused.
    const struct {
        const char* text = nullptr;
        std::optional<Shown> expected;
    } cases[] = {
        // zoned: converted to local time
        {"2024-05-01T14:05:09Z", Shown{"11:05", "01/05/2024 11:05"}},
        {"2024-05-01t14:05:09z", Shown{"11:05", "01/05/2024 11:05"}},
        {"2024-05-01 14:05:09.123+00:00", Shown{"11:05", "01/05/2024 11:05"}},
        {"2024-05-01T14:05:09-03:00", Shown{"14:05", "01/05/2024 14:05"}},
        {"2024-05-01T01:30:00+05:30", Shown{"17:00", "30/04/2024 17:00"}},
        {"2024-01-01T02:00:00Z", Shown{"23:00", "31/12/2023 23:00"}},
        {"2016-12-31T23:59:60Z", Shown{"20:59", "31/12/2016 20:59"}},
        // wall clock: as written
        {"2024-05-01 14:05:09", Shown{"14:05", "01/05/2024 14:05"}},
        {"2024-05-01T14:05:09", Shown{"14:05", "01/05/2024 14:05"}},
        {"2024-05-01T14:05:09.123456", Shown{"14:05", "01/05/2024 14:05"}},
        {"2024-02-29 00:00:00", Shown{"00:00", "29/02/2024 00:00"}},
        // not read
        {"", std::nullopt},
        {"01/05/2024 14:05", std::nullopt},
        {"2024-05-01T14:05:09Z ", std::nullopt},
        {"2024-05-01 14:05:09.5", std::nullopt},
        {"2024-05-01T14:05:09.", std::nullopt},
        {"2024-05-01T14:05", std::nullopt},
        {"2024-5-01T14:05:09", std::nullopt},
        {"2024-05-01T14:05:09+0300", std::nullopt},
        {"2024-05-01T14:05:09+24:00", std::nullopt},
        {"2023-02-29 10:00:00", std::nullopt},
        {"2024-13-01 10:00:00", std::nullopt},
        {"2024-04-31 10:00:00", std::nullopt},
        {"2024-05-00 10:00:00", std::nullopt},
        {"2024-05-01 24:00:00", std::nullopt},
        {"2024-05-01 10:60:00", std::nullopt},
        {"2024-05-01 10:00:61", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.text), c.expected) << c.text;
    }
}

TEST_F(CreatedAt, KeepsTheFractionAndTheLeapSecond) {
    const auto t = parse_created_at("2024-05-01T14:05:59.1234567899");
    ASSERT_TRUE(t);
    // Ten digits are cut to nine and not rounded: .1234567899 gives 123456789 nanoseconds, where
    // rounding would give 123456790.
    EXPECT_EQ(*t, (LocalDateTime{2024, 5, 1, 14, 5, 59, 123456789}));
    const auto leap = parse_created_at("2016-12-31 23:59:60");
    ASSERT_TRUE(leap);
    EXPECT_EQ(leap->second, 60);
}

TEST(CreatedAtZone, FollowsDaylightSavingOfTheKioskZone) {
    // Five hours behind UTC, four from the second Sunday of March to the first of November. Noon
    // UTC is thus 08:00 in July and 07:00 in January, which a single fixed offset could not give.
    const testing::TimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(format_time(*parse_created_at("2024-07-01T12:00:00Z")), "08:00");
    EXPECT_EQ(format_time(*parse_created_at("2024-01-01T12:00:00Z")), "07:00");
}

}  // namespace
}  // namespace turnora::ticket
