#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "escpos/code_pages.h"

namespace turnora::ticket {

// Folds UTF-8 `text` to printable 7-bit ASCII for the printer: exactly one
// byte for each character (printable ASCII kept as is; Latin-1 letters to
// their bare letter; bullets to '-', stars to '*'; anything else, control
// characters (C0, DEL, C1) included, to '?'). Text never carries a printer
// command. An ill-formed UTF-8 sequence counts as one U+FFFD and so gives '?'.
std::string fold_to_ascii(std::string_view text);

// The byte that one character folds to.
char fold_code_point(char32_t code_point);

// UTF-8 `text` as the printer's bytes in code page `page`: exactly one byte
// for each character, the page's byte for every character it holds from 80h
// up, and the folded byte (fold_code_point) for any other. Without a page,
// fold_to_ascii. Control characters still give '?'.
std::string encode_for_printer(std::string_view text, const std::optional<escpos::CodePage>& page);

}  // namespace turnora::ticket
