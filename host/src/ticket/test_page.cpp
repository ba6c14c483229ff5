/*
 * Builds the byte stream of a code page test. After the introduction and a heading of code page
 * names, it goes through the table numbers: each is selected on the printer, then one line prints
 * the number and the same letters encoded once for each code page. Heading and lines share the
 * column widths, so the letters stand under their page's name.
 */
#include "ticket/test_page.h"

#include <string>

#include "escpos/code_pages.h"
#include "ticket/escpos.h"
#include "ticket/text_folding.h"

namespace turnora::ticket {

namespace {

using command::Bytes;

// 7-bit ASCII, at most 48 characters a line.
constexpr std::string_view kIntroduction[] = {
    "TESTE DE PAGINA DE CODIGO (ESC t)",
    "Em cada linha, o numero n e as mesmas letras",
    "acentuadas escritas em cada pagina de codigo.",
    "Onde as letras saem certas, a impressora tem",
    "aquela pagina nesse numero. Escreva-a em",
    "totem.conf: ticket_code_page = pc860:3",
};

// The number's column; each code page's letters take one more column.
constexpr std::size_t kNumberColumn = 4;

void append_line(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    command::line_feed(out);
}

// Counts bytes, which equal columns only for one-byte characters; a text already as wide as
// `width` comes back uncut.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

}  // namespace

std::vector<std::uint8_t> compose_code_page_test() {
    Bytes out;
    command::init(out);
    for (const std::string_view line : kIntroduction) {
        append_line(out, line);
    }
    command::line_feed(out);
    // Folding gives one byte for each character, so this is the printed width: 13, where the UTF-8
    // text has 26 bytes.
    const std::size_t letters = fold_to_ascii(kTestLetters).size();
    std::string heading = padded(" n", kNumberColumn);
    for (const escpos::CodePageInfo& page : escpos::kCodePages) {
        heading += padded(std::string(page.name), letters + 1);
    }
    append_line(out, heading.substr(0, heading.find_last_not_of(' ') + 1));
    for (unsigned number = kFirstTestedNumber; number <= kLastTestedNumber; ++number) {
        command::code_table(out, static_cast<std::uint8_t>(number));
        // 7 becomes " 7  " and 12 becomes "12  ".
        std::string line = padded((number < 10 ? " " : "") + std::to_string(number), kNumberColumn);
        for (const escpos::CodePageInfo& page : escpos::kCodePages) {
            if (page.page != escpos::kCodePages.front().page) {
                line += ' ';
            }
            line += encode_for_printer(kTestLetters, page.page);
        }
        append_line(out, line);
    }
    // The printer as the next job expects to find it.
    command::init(out);
    command::line_feed(out);
    command::cut(out);
    return out;
}

}  // namespace turnora::ticket
