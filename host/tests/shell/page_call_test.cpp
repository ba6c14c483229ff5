/*
 * Checks how a message posted by the page becomes a call, and how the result is encoded for the
 * way back. Each test passes raw JSON text and the expected key to read_page_call, which yields a
 * call only for a well-formed object with that key and a text command. The other half feeds Result
 * values to encode_page_answer and compares the exact JSON. No state is shared between the tests,
 * so they may run in any order.
 */
#include "shell/page_call.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace turnora::shell {
namespace {

// The messages below repeat this key literally, so changing it means changing them too. It holds
// no quote or backslash and can therefore stand unescaped inside a JSON string.
constexpr std::string_view kKey = "Hq0f[Zd:5D!a&7s1X#bR";

TEST(ReadPageCall, RunsOnlyWellFormedCallsCarryingTheRunKey) {
    struct Case {
        std::string_view message;
        bool runs;
    };
    // Two of the refused keys are near misses, one with its last character changed and one with it
    // missing, so comparing only a prefix would be caught. The last object lacks its closing
    // brace.
    const Case cases[] = {
        {R"({"key":"Hq0f[Zd:5D!a&7s1X#bR","cmd":"get_printers","args":{}})", true},
        {R"({"key":"Hq0f[Zd:5D!a&7s1X#bR","cmd":"get_printers"})", true},
        {R"({"key":"Hq0f[Zd:5D!a&7s1X#bX","cmd":"get_printers","args":{}})", false},
        {R"({"key":"Hq0f[Zd:5D!a&7s1X#b","cmd":"get_printers","args":{}})", false},
        {R"({"key":"","cmd":"get_printers","args":{}})", false},
        {R"({"cmd":"get_printers","args":{}})", false},
        {R"({"key":null,"cmd":"get_printers"})", false},
        {R"({"key":["Hq0f[Zd:5D!a&7s1X#bR"],"cmd":"get_printers"})", false},
        {R"({"key":"Hq0f[Zd:5D!a&7s1X#bR","cmd":7})", false},
        {R"({"key":"Hq0f[Zd:5D!a&7s1X#bR"})", false},
        {R"(["Hq0f[Zd:5D!a&7s1X#bR","get_printers"])", false},
        {R"("Hq0f[Zd:5D!a&7s1X#bR")", false},
        {R"({"key":"Hq0f[Zd:5D!a&7s1X#bR","cmd":"get_printers")", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_page_call(c.message, kKey).has_value(), c.runs) << c.message;
    }
}

TEST(ReadPageCall, HandsOverCommandAndArgumentsAsSent) {
    const auto call = read_page_call(
        R"({"key":"Hq0f[Zd:5D!a&7s1X#bR","cmd":"save_totem_token","args":{"token":"abc","b":[1,2]}})",
        kKey);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->command, "save_totem_token");
    EXPECT_EQ(call->args.dump(), R"({"token":"abc","b":[1,2]})");

    // Leaving out args is allowed and reads as an empty object, not as null.
    const auto no_args = read_page_call(R"({"key":"Hq0f[Zd:5D!a&7s1X#bR","cmd":"x"})", kKey);
    ASSERT_TRUE(no_args.has_value());
    EXPECT_EQ(no_args->args.dump(), "{}");
}

TEST(ReadPageCall, ReadsTextThatIsNotValidUnicodeWithReplacementCharacters) {
    const struct {
        std::string_view text;  // the JSON string's body as posted
        std::string_view read;
    } cases[] = {
        {R"(Emiss\u00e3o \ud83d)", "Emissão \xEF\xBF\xBD"},  // cut after a high half
        {R"(\udc00 x)", "\xEF\xBF\xBD x"},                   // a low half alone
        {R"(\ud83d\u0041)",
         "\xEF\xBF\xBD"
         "A"},                                    // a high half before no low one
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},  // a whole pair stays
        {R"(a\\ud800)", "a\\ud800"},              // an escaped backslash, no escape
        {"Caixa \xFF", "Caixa \xEF\xBF\xBD"},     // ill-formed UTF-8
    };
    for (const auto& c : cases) {
        const std::string message =
            R"({"key":"Hq0f[Zd:5D!a&7s1X#bR","cmd":"speak","args":{"text":")" +
            std::string(c.text) + "\"}}";
        const auto call = read_page_call(message, kKey);
        ASSERT_TRUE(call.has_value()) << c.text;
        EXPECT_EQ(call->args["text"].get<std::string>(), c.read) << c.text;
        // Only these two texts come through unchanged; for the others the call must report that it
        // was mended.
        const bool whole = c.text == R"(\ud83d\ude00)" || c.text == R"(a\\ud800)";
        EXPECT_EQ(call->mended, !whole) << c.text;
    }
    // Mending never lets a wrong key through.
    EXPECT_FALSE(read_page_call(R"({"key":"\ud800","cmd":"speak"})", kKey).has_value());
}

TEST(ReadPageCall, RefusesEverythingWhenNoKeyWasMade) {
    // The two empty keys are equal, so a plain comparison would accept this message; an empty
    // expected key has to be refused on its own.
    EXPECT_FALSE(read_page_call(R"({"key":"","cmd":"get_printers"})", "").has_value());
}

TEST(EncodePageAnswer, WrapsSuccessAndFailure) {
    EXPECT_EQ(encode_page_answer(Result<Json>::ok(Json(nullptr))), R"({"ok":null})");
    EXPECT_EQ(
        encode_page_answer(Result<Json>::ok(Json::parse(R"([{"name":"A","is_default":true}])"))),
        R"({"ok":[{"name":"A","is_default":true}]})");
    EXPECT_EQ(encode_page_answer(Result<Json>::fail("Command x not found")),
              R"({"error":"Command x not found"})");
    // A failure text with broken UTF-8 (a child process's output) still travels.
    EXPECT_EQ(encode_page_answer(Result<Json>::fail("Erro \xC3(")),
              "{\"error\":\"Erro \xEF\xBF\xBD(\"}");
}

}  // namespace
}  // namespace turnora::shell
