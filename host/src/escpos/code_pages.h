#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

// The code pages a ticket can be printed in: which character each byte from
// 80h to FFh prints, and the number ESC t selects it by. Pure.
namespace turnora::escpos {

enum class CodePage { pc850, pc860, wpc1252 };

struct CodePageInfo {
    CodePage page;
    std::string_view name;  // as the settings file writes it: "pc860"
    // The ESC t number Epson's printers (and most others) select it by.
    std::uint8_t epson_number;
};

// Every code page, in the order settings and help texts list them.
inline constexpr std::array<CodePageInfo, 3> kCodePages{{
    {CodePage::pc850, "pc850", 2},
    {CodePage::pc860, "pc860", 3},
    {CodePage::wpc1252, "wpc1252", 16},
}};

const CodePageInfo& info(CodePage page);

// The byte that prints `code_point` in `page` (80h to FFh); none when the page
// does not hold the character. Characters below 80h are not looked up here:
// they are ASCII in every page.
std::optional<std::uint8_t> encode(CodePage page, char32_t code_point);

// The character `byte` (80h to FFh) prints in `page`; none where the page's
// published table leaves the byte undefined (81h, 8Dh, 8Fh, 90h and 9Dh of
// Windows-1252).
std::optional<char32_t> decode(CodePage page, std::uint8_t byte);

// The code page a ticket is printed in, and the ESC t number that selects it
// on the kiosk's printer.
struct CodeTable {
    CodePage page;
    std::uint8_t number;

    bool operator==(const CodeTable&) const = default;
};

// Reads a code page as an operator writes it: "ascii" (none: the text folded
// to 7-bit ASCII, no ESC t sent), a code page's name ("pc860", Epson's number)
// or a name and the printer's own number ("pc860:19"). Names in any case.
// Fails with a text that says what is accepted.
Result<std::optional<CodeTable>> read_code_table(std::string_view text);

// The text read_code_table reads back: "ascii", or the name and the number
// ("pc860:3").
std::string code_table_text(const std::optional<CodeTable>& table);

// "ascii, pc850, pc860 or wpc1252", for messages and help texts.
std::string code_page_names();

}  // namespace turnora::escpos
