/*
 * Checks the one-line text that describe() makes of a ticket payload, and quote_text(), whose
 * quoting appears in it. Optional fields are shown as Some(...) or None, and long texts are cut
 * with a note of their full size. The expected strings are written out in full, so a change to a
 * field's name, order or quoting shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/quoted_text.h"
#include "model/print_ticket_payload.h"

namespace turnora::model {
namespace {

TEST(Describe, RendersEveryFieldInOrder) {
    // The values are given by position, so they follow the order in which the struct declares its
    // members; that is also the order of the output.
    const PrintTicketPayload full{"Epson",     1,
                                  2,           "A001",
                                  "Caixa",     std::nullopt,
                                  "Comum",     "U",
                                  "W",         "2024-05-01T14:05:09Z",
                                  "https://x", VisitorLanguage::spanish};
    EXPECT_EQ(
        describe(full),
        "PrintTicketPayload { printer_name: Some(\"Epson\"), ticket_id: 1, ticket_number: 2, "
        "ticket_label: \"A001\", service_name: \"Caixa\", service_color: None, "
        "priority_name: \"Comum\", unit_name: \"U\", workspace_name: \"W\", created_at: "
        "\"2024-05-01T14:05:09Z\", tracking_url: Some(\"https://x\"), language: Some(\"es\") }");

    // The reverse of the first payload: the optionals that were set are empty and the colour is
    // set. An empty string is shown as "" and an absent value as None. The ticket number is 2^64 -
    // 1, the largest that 64 bits hold, and must not come out negative.
    const PrintTicketPayload sparse{
        std::nullopt, 0,           18446744073709551615ULL, "", "", "#fff", "", "", "", "",
        std::nullopt, std::nullopt};
    EXPECT_EQ(describe(sparse),
              "PrintTicketPayload { printer_name: None, ticket_id: 0, ticket_number: "
              "18446744073709551615, ticket_label: \"\", service_name: \"\", service_color: "
              "Some(\"#fff\"), priority_name: \"\", unit_name: \"\", workspace_name: \"\", "
              "created_at: \"\", tracking_url: None, language: None }");
}

TEST(Describe, CutsEachLongTextAndSaysSo) {
    PrintTicketPayload payload{};
    // A hundred million bytes make it plain that the line's length does not grow with the input.
    payload.service_name = std::string(100'000'000, 'S');
    // 255 bytes, then a two-byte character across the 256-byte limit.
    payload.unit_name = std::string(255, 'u') + "ç";
    payload.tracking_url = std::string(256, 'h');
    // Quotes double in length when escaped, so this field tells whether the limit counts bytes
    // before or after quoting.
    payload.printer_name = std::string(300, '"');
    const std::string line = describe(payload);
    // The four long texts add 256 + 256 + 512 bytes for the service, the URL and the escaped
    // quotes, and 255 for the unit: 1279 in all, which leaves room for field names and notes.
    EXPECT_LT(line.size(), 2000U);
    EXPECT_NE(
        line.find("service_name: \"" + std::string(256, 'S') + "\"…(truncated, 100000000 bytes), "),
        std::string::npos);
    // The last character takes bytes 256 and 257. Cutting at 256 would split it, so the cut falls
    // back to 255, while the note still gives the full 257 bytes.
    EXPECT_NE(line.find("unit_name: \"" + std::string(255, 'u') + "\"…(truncated, 257 bytes), "),
              std::string::npos);
    // Exactly at the limit the text is whole.
    EXPECT_NE(line.find("tracking_url: Some(\"" + std::string(256, 'h') + "\"), language: None }"),
              std::string::npos);
    // The cut is made before quoting: 256 quotes are shown, each escaped.
    std::string escaped_quotes;
    for (int i = 0; i < 256; ++i) {
        escaped_quotes += "\\\"";
    }
    EXPECT_NE(line.find("printer_name: Some(\"" + escaped_quotes + "\"…(truncated, 300 bytes))"),
              std::string::npos);
}

TEST(QuoteText, EscapesQuotesBackslashesAndControlsOnly) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", R"("plain")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\temp)", R"("C:\\temp")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {std::string("nul\0", 4), R"("nul\0")"},
        {"\x1b[1m\x7f", R"("\u{1b}[1m\u{7f}")"},
        {"Recepção Nº 1 — ✓ 🎫", "\"Recepção Nº 1 — ✓ 🎫\""},
        {"\xC2\x85", R"("\u{85}")"},
        {"bad\xff\xC3", R"("bad\x{ff}\x{c3}")"},
    };
    // The explicit length in the "nul" case keeps the zero byte, which a plain literal would end
    // at.
    for (const auto& c : cases) {
        EXPECT_EQ(quote_text(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace turnora::model
