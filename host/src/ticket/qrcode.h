#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace turnora::ticket {

// The modules of a QR code without its quiet zone: `rows` texts of '0'
// (light) and '1' (dark), as many as each row is long.
struct QrModules {
    std::vector<std::string> rows;
};

// `text`'s bytes encoded at error correction level M in the smallest version
// that holds them (an empty text gives version 1). Fails with "Erro ao gerar
// QR code: data too long" beyond the capacity of version 40-M.
Result<QrModules> qr_modules(std::string_view text);

// The QR code block of a ticket: `text`'s bytes encoded at error correction
// level M in the smallest version that holds them (an empty text gives
// version 1), drawn 3 to 10 dots a module with a 4-module quiet zone, as
// ESC a 1, GS v 0 and the bitmap, then LF. Fails with
// "Erro ao gerar QR code: data too long" beyond the capacity of version 40-M.
Result<std::vector<std::uint8_t>> qr_raster_block(std::string_view text);

}  // namespace turnora::ticket
