#include "ticket/text_folding.h"

#include "common/utf8.h"

namespace turnora::ticket {

namespace {

// U+00C0 to U+00FF, one byte each.
constexpr std::string_view kLatin1Letters =
    "AAAAAA?CEEEEIIII?NOOOOO??UUUUY??"   // U+00C0 .. U+00DF
    "aaaaaa?ceeeeiiii?nooooo??uuuuy?y";  // U+00E0 .. U+00FF

}  // namespace

char fold_code_point(char32_t code_point) {
    // A control character would be a printer command, not text.
    if (code_point < 0x20 || code_point == 0x7F) {
        return '?';
    }
    if (code_point < 0x80) {
        return static_cast<char>(code_point);
    }
    if (code_point >= 0xC0 && code_point <= 0xFF) {
        return kLatin1Letters[code_point - 0xC0];
    }
    switch (code_point) {
        case 0x00AA:  // ª
            return 'a';
        case 0x00BA:  // º
            return 'o';
        case 0x00B7:  // ·
        case 0x2022:  // bullet
        case 0x25CF:  // black circle
            return '-';
        case 0x2605:  // black star
        case 0x2B50:  // white medium star
            return '*';
        default:
            return '?';
    }
}

std::string encode_for_printer(std::string_view text, const std::optional<escpos::CodePage>& page) {
    if (!page) {
        return fold_to_ascii(text);
    }
    std::string out;
    out.reserve(text.size());
    utf8::for_each_code_point(text, [&out, &page](char32_t cp) {
        const std::optional<std::uint8_t> held = escpos::encode(*page, cp);
        out.push_back(held ? static_cast<char>(*held) : fold_code_point(cp));
    });
    return out;
}

std::string fold_to_ascii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    utf8::for_each_code_point(text, [&out](char32_t cp) { out.push_back(fold_code_point(cp)); });
    return out;
}

}  // namespace turnora::ticket
