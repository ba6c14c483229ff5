#include "ticket/unicode_case.h"

#include <glib.h>

#include <memory>

#include "common/utf8.h"

namespace turnora::ticket {

namespace {

struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};
using OwnedGChars = std::unique_ptr<gchar, GFreeDeleter>;

// GLib's mappings take valid UTF-8 and stop at a NUL, so the text is made
// valid and mapped one NUL-free piece at a time.
template <typename MapPiece>
std::string map_case(std::string_view text, MapPiece map_piece) {
    const std::string valid = utf8::make_valid(text);
    std::string out;
    out.reserve(valid.size());
    std::string_view rest = valid;
    while (true) {
        const std::size_t nul = rest.find('\0');
        const std::string_view piece = rest.substr(0, nul);
        if (!piece.empty()) {
            const OwnedGChars mapped(map_piece(piece.data(), static_cast<gssize>(piece.size())));
            out.append(mapped.get());
        }
        if (nul == std::string_view::npos) {
            break;
        }
        out.push_back('\0');
        rest.remove_prefix(nul + 1);
    }
    return out;
}

}  // namespace

std::string to_lower_full(std::string_view text) {
    return map_case(text, g_utf8_strdown);
}

std::string to_upper_full(std::string_view text) {
    return map_case(text, g_utf8_strup);
}

}  // namespace turnora::ticket
