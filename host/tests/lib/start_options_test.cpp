#include "lib/start_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace turnora {
namespace {

Result<StartOptions> parse(std::vector<std::string_view> args) {
    return parse_start_options(args);
}

TEST(StartOptions, ReadsTheKnownOptions) {
    const auto none = parse({});
    ASSERT_TRUE(none.is_ok());
    EXPECT_FALSE(none.value().automation);
    EXPECT_FALSE(none.value().data_dir.has_value());
    EXPECT_FALSE(none.value().bench_beacon.has_value());
    EXPECT_FALSE(none.value().show_version);
    EXPECT_TRUE(parse({"--version"}).value().show_version);

    const auto all = parse({"--data-dir", "/tmp/profile one", "--automation", "--bench-beacon",
                            "http://127.0.0.1:9000/loaded"});
    ASSERT_TRUE(all.is_ok());
    EXPECT_TRUE(all.value().automation);
    EXPECT_EQ(all.value().data_dir, std::filesystem::path("/tmp/profile one"));
    EXPECT_EQ(all.value().bench_beacon, "http://127.0.0.1:9000/loaded");
}

TEST(StartOptions, RefusesWhatItDoesNotKnowWithATextNamingIt) {
    struct Case {
        std::vector<std::string_view> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--inspect"}, "unknown option --inspect"},
        {{"--automation", "extra"}, "unknown option extra"},
        {{"--data-dir"}, "--data-dir needs a folder"},
        {{"--data-dir", ""}, "--data-dir needs a folder"},
        {{"--bench-beacon", "https://example.org/x"},
         "--bench-beacon needs an address under http://127.0.0.1"},
        {{"--bench-beacon", "http://127.0.0.1.example.org/x"},
         "--bench-beacon needs an address under http://127.0.0.1"},
        {{"--bench-beacon"}, "--bench-beacon needs an address under http://127.0.0.1"},
    };
    for (const Case& c : cases) {
        const auto parsed = parse(c.args);
        ASSERT_FALSE(parsed.is_ok()) << c.error;
        EXPECT_EQ(parsed.error(), c.error);
    }
}

}  // namespace
}  // namespace turnora
