#pragma once

#include <string_view>

namespace turnora::assets {

// The content type that the first bytes of `bytes` announce (JPEG, PNG, GIF,
// WebP, ICO, BMP, PDF, archives, fonts, media, WebAssembly, HTML), or "" when
// none matches. Decided once per file when the table is generated.
std::string_view sniff_content_type(std::string_view bytes);

// The content type sent for a file requested as `path` whose content sniffed
// as `sniffed` ("" for none): a name ending in ".svg" decides by name alone;
// otherwise a sniffed type other than text/plain wins; otherwise the name's
// extension (unknown extension: text/html; no "." at all:
// application/octet-stream).
std::string_view content_type(std::string_view path, std::string_view sniffed);

}  // namespace turnora::assets
