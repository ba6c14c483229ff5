/*
 * Encodes text as a QR symbol and returns it either as rows of '0' and '1' or as a raster block
 * ready to print. Both forms go through `encoded`, which turns the encoder's null result and errno
 * into an error text. The symbol is owned by a smart pointer and is freed once its modules have
 * been copied out.
 */
#include "ticket/qrcode.h"

#include <qrencode.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "ticket/dot_bitmap.h"

namespace turnora::ticket {

namespace {

struct QrCodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
struct QrInputDeleter {
    void operator()(QRinput* input) const { QRinput_free(input); }
};
using QrCodePtr = std::unique_ptr<QRcode, QrCodeDeleter>;
using QrInputPtr = std::unique_ptr<QRinput, QrInputDeleter>;

// Blank modules on each side, the margin the QR standard asks for so that a scanner can find the
// symbol.
constexpr std::size_t kQuietZone = 4;

// Version 0 lets the library choose the smallest symbol that fits, at error correction level M
// throughout. Null on failure, with the cause in errno.
QrCodePtr encode(std::string_view text) {
    if (text.empty()) {
        // The encoder refuses empty data given as a string; an input with no
        // segment is a valid symbol holding nothing.
        const QrInputPtr input(QRinput_new2(0, QR_ECLEVEL_M));
        return QrCodePtr(input ? QRcode_encodeInput(input.get()) : nullptr);
    }
    if (text.find('\0') != std::string_view::npos) {
        // Text-based segmentation stops at a NUL; such data goes whole as bytes.
        return QrCodePtr(QRcode_encodeData(static_cast<int>(text.size()),
                                           reinterpret_cast<const unsigned char*>(text.data()), 0,
                                           QR_ECLEVEL_M));
    }
    // A string_view need not end in a NUL, but the encoder takes a C string. The final 1 keeps the
    // case of letters.
    const std::string terminated(text);
    return QrCodePtr(QRcode_encodeString(terminated.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
}

std::string failure_reason(int error) {
    if (error == ERANGE) {
        return "data too long";
    }
    return std::strerror(error);
}

Result<QrCodePtr> encoded(std::string_view text) {
    // The encoder counts the length in an int.
    if (text.size() > 100000) {
        return Result<QrCodePtr>::fail("Erro ao gerar QR code: data too long");
    }
    // A successful call need not reset errno, so an old value could be reported as the cause. If
    // the encoder fails without setting it, EINVAL stands in.
    errno = 0;
    QrCodePtr code = encode(text);
    if (!code) {
        const int error = errno != 0 ? errno : EINVAL;
        return Result<QrCodePtr>::fail("Erro ao gerar QR code: " + failure_reason(error));
    }
    return Result<QrCodePtr>::ok(std::move(code));
}

}  // namespace

Result<QrModules> qr_modules(std::string_view text) {
    const Result<QrCodePtr> code = encoded(text);
    if (!code) {
        return Result<QrModules>::fail(code.error());
    }
    const auto width = static_cast<std::size_t>(code.value()->width);
    QrModules modules;
    modules.rows.reserve(width);
    for (std::size_t y = 0; y < width; ++y) {
        std::string row(width, '0');
        for (std::size_t x = 0; x < width; ++x) {
            // The lowest bit is the colour, 1 for black; the others are the library's own marks
            // and must be masked off.
            if ((code.value()->data[y * width + x] & 1U) != 0) {
                row[x] = '1';
            }
        }
        modules.rows.push_back(std::move(row));
    }
    return Result<QrModules>::ok(std::move(modules));
}

Result<std::vector<std::uint8_t>> qr_raster_block(std::string_view text) {
    const Result<QrCodePtr> encoded_code = encoded(text);
    if (!encoded_code) {
        return Result<std::vector<std::uint8_t>>::fail(encoded_code.error());
    }
    const QrCodePtr& code = encoded_code.value();
    const auto modules = static_cast<std::size_t>(code->width);
    const std::size_t with_quiet = modules + 2 * kQuietZone;
    // Aims at a side of about 300 dots. A symbol of 21 modules is 29 with its margins, giving
    // scale 10 and 290 dots. The largest, 177, is 185 with margins: 300 / 185 is 1, raised to 3,
    // so it comes out at 555 dots.
    const std::size_t scale = std::clamp<std::size_t>(300 / with_quiet, 3, 10);
    const std::size_t side = with_quiet * scale;

    DotBitmap bitmap(side, side);
    for (std::size_t y = 0; y < modules; ++y) {
        const std::size_t top = (y + kQuietZone) * scale;
        const unsigned char* row = code->data + y * modules;
        for (std::size_t x = 0; x < modules; ++x) {
            if ((row[x] & 1u) != 0) {
                // Only the top dot row of each module row is drawn here; the loop below copies it
                // to the other scale - 1. The margins need no drawing, as the bitmap starts white.
                bitmap.fill_black((x + kQuietZone) * scale, top, scale);
            }
        }
        for (std::size_t r = 1; r < scale; ++r) {
            bitmap.copy_row(top, top + r);
        }
    }
    std::vector<std::uint8_t> block = raster_block(bitmap);
    // raster_block ends without a line feed, so it is added here.
    block.push_back(0x0A);
    return Result<std::vector<std::uint8_t>>::ok(std::move(block));
}

}  // namespace turnora::ticket
