#pragma once

#include <string>
#include <string_view>

namespace turnora::ticket {

// Folds UTF-8 `text` to printable 7-bit ASCII for the printer: exactly one
// byte for each character (printable ASCII kept as is; Latin-1 letters to
// their bare letter; bullets to '-', stars to '*'; anything else, control
// characters (C0, DEL, C1) included, to '?'). Text never carries a printer
// command. An ill-formed UTF-8 sequence counts as one U+FFFD and so gives '?'.
std::string fold_to_ascii(std::string_view text);

// The byte that one character folds to.
char fold_code_point(char32_t code_point);

}  // namespace turnora::ticket
