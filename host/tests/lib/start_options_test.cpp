/*
 * Feeds argument lists to parse_start_options and checks the options it returns, the exact error
 * text of a refused list, and the usage text. A good list gives a Result holding StartOptions, in
 * which switches are plain flags and options with a value are optionals. A bad one gives an error
 * that names the argument at fault. The cases share no state and can run in any order.
 */
#include "lib/start_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace turnora {
namespace {

// Taking a vector by value lets each test write its arguments as a braced list. The views point to
// string literals, which outlive the call.
Result<StartOptions> parse(std::vector<std::string_view> args) {
    return parse_start_options(args);
}

TEST(StartOptions, ReadsTheKnownOptions) {
    // No arguments at all is a valid start: each switch is off and each optional is empty.
    const auto none = parse({});
    ASSERT_TRUE(none.is_ok());
    EXPECT_FALSE(none.value().automation);
    EXPECT_FALSE(none.value().kiosk);
    EXPECT_FALSE(none.value().show_help);
    EXPECT_FALSE(none.value().show_version);
    EXPECT_FALSE(none.value().config_file.has_value());
    EXPECT_FALSE(none.value().data_dir.has_value());
    EXPECT_FALSE(none.value().bench_beacon.has_value());

    // Options come in mixed order, values both as a separate argument and after "=", and a path
    // with a space stays one value.
    const auto all = parse({"--data-dir", "/tmp/profile one", "--automation", "--bench-beacon",
                            "http://127.0.0.1:9000/loaded", "--kiosk", "--config=/tmp/t.conf"});
    ASSERT_TRUE(all.is_ok()) << all.error();
    EXPECT_TRUE(all.value().automation);
    EXPECT_TRUE(all.value().kiosk);
    EXPECT_EQ(all.value().config_file, std::filesystem::path("/tmp/t.conf"));
    EXPECT_EQ(all.value().data_dir, std::filesystem::path("/tmp/profile one"));
    EXPECT_EQ(all.value().bench_beacon, "http://127.0.0.1:9000/loaded");

    EXPECT_TRUE(parse({"--help"}).value().show_help);
    EXPECT_TRUE(parse({"-h"}).value().show_help);
    EXPECT_TRUE(parse({"--version"}).value().show_version);
}

TEST(StartOptions, RefusesWhatItDoesNotKnowWithATextNamingIt) {
    struct Case {
        std::vector<std::string_view> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--inspect"}, "Unknown option --inspect"},
        {{"--automation", "extra"}, "unexpected argument extra"},
        {{"--data-dir"}, "Missing argument for --data-dir"},
        {{"--data-dir", ""}, "--data-dir needs a folder"},
        {{"--config"}, "Missing argument for --config"},
        {{"--config="}, "--config needs a file"},
        {{"--bench-beacon", "https://example.org/x"},
         "--bench-beacon needs an address under http://127.0.0.1"},
        {{"--bench-beacon", "http://127.0.0.1.example.org/x"},
         "--bench-beacon needs an address under http://127.0.0.1"},
        {{"--bench-beacon"}, "Missing argument for --bench-beacon"},
    };
    for (const Case& c : cases) {
        const auto parsed = parse(c.args);
        // Stops here if the list was accepted, since there would be no error to read on the next
        // line.
        ASSERT_FALSE(parsed.is_ok()) << c.error;
        EXPECT_EQ(parsed.error(), c.error);
    }
}

TEST(StartOptions, UsageNamesEveryOption) {
    const std::string usage = start_usage();
    EXPECT_TRUE(usage.starts_with("Usage:\n  turnora-totem [OPTION")) << usage;
    for (const char* option : {"--kiosk", "--config=FILE", "--data-dir=DIR", "--automation",
                               "--bench-beacon=URL", "--version", "--help"}) {
        // Searches for the name together with its value part, such as "--config=FILE", so the
        // usage must show which options take a value.
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace turnora
