/*
 * Names a content type in two ways: from the first bytes of a file, and from the extension of its
 * name. sniff_content_type runs the signature table and then the HTML test; its result is later
 * handed to content_type with the requested path, and content_type picks between the two. No state
 * is kept. Results are views of literals or of the `sniffed` argument, so the latter must outlive
 * what content_type returns.
 */
#include "assets/content_type.h"

#include <array>
#include <cctype>
#include <string>

namespace turnora::assets {
namespace {

struct Signature {
    std::size_t offset;
    // Written with the sv suffix so that zero bytes count. The icon magic is four bytes long;
    // without the suffix it would end at its first zero, become empty and match every input.
    std::string_view magic;
    std::string_view type;
};

using namespace std::string_view_literals;

// Checked in order; `magic` must appear at `offset`.
constexpr std::array kSignatures{
    Signature{0, "\xFF\xD8\xFF"sv, "image/jpeg"},
    Signature{0, "\x89PNG\r\n\x1A\n"sv, "image/png"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{8, "WEBP"sv, "image/webp"},  // after "RIFF" and a length, checked below
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    Signature{0, "BM"sv, "image/bmp"},
    Signature{0, "%PDF-"sv, "application/pdf"},
    Signature{0, "PK\x03\x04"sv, "application/zip"},
    Signature{0, "\x1F\x8B"sv, "application/gzip"},
    Signature{0, "wOFF"sv, "font/woff"},
    Signature{0, "wOF2"sv, "font/woff2"},
    Signature{0, "\x00\x01\x00\x00\x00"sv, "font/ttf"},
    Signature{0, "OTTO"sv, "font/otf"},
    Signature{4, "ftyp"sv, "video/mp4"},
    Signature{0, "\x1A\x45\xDF\xA3"sv, "video/webm"},
    Signature{0, "OggS"sv, "audio/ogg"},
    Signature{0, "ID3"sv, "audio/mpeg"},
    Signature{8, "WAVE"sv, "audio/x-wav"},  // after "RIFF" and a length, checked below
    Signature{0,
              "\x00"
              "asm"sv,
              "application/wasm"},
};

// The length test must come first, as substr throws when the offset lies past the end. "WEBP" at
// offset 8 therefore needs at least 12 bytes.
bool has_at(std::string_view bytes, std::size_t offset, std::string_view magic) {
    return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
}

// The WHATWG rule for HTML: after leading white space, one of these tags
// (any case) followed by a space or ">".
bool looks_like_html(std::string_view bytes) {
    // Upper case only, because just the input side is raised before comparing. The order is free:
    // "<body>" fails "<B" since "o" follows, and still matches "<BODY".
    constexpr std::array kOpenings{"<!DOCTYPE HTML"sv,
                                   "<HTML"sv,
                                   "<HEAD"sv,
                                   "<SCRIPT"sv,
                                   "<IFRAME"sv,
                                   "<H1"sv,
                                   "<DIV"sv,
                                   "<FONT"sv,
                                   "<TABLE"sv,
                                   "<A"sv,
                                   "<STYLE"sv,
                                   "<TITLE"sv,
                                   "<B"sv,
                                   "<BODY"sv,
                                   "<BR"sv,
                                   "<P"sv,
                                   "<!--"sv};
    const std::size_t start = bytes.find_first_not_of(" \t\n\f\r");
    if (start == std::string_view::npos) {
        return false;
    }
    const std::string_view rest = bytes.substr(start);
    for (const std::string_view opening : kOpenings) {
        // One byte must follow the opening, which keeps the read of `after` in range. A text that
        // ends right after "<p" is not HTML.
        if (rest.size() <= opening.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < opening.size() && same; ++i) {
            // The cast matters where char is signed: toupper is undefined for negative values
            // other than EOF.
            same = std::toupper(static_cast<unsigned char>(rest[i])) == opening[i];
        }
        const char after = rest[opening.size()];
        // A comment opening counts whatever byte follows it, while a tag name must end there, so
        // "<pre>" does not pass as "<P".
        if (same && (opening == "<!--" || after == ' ' || after == '>')) {
            return true;
        }
    }
    return false;
}

std::string_view type_by_extension(std::string_view extension) {
    struct Known {
        std::string_view extension;
        std::string_view type;
    };
    constexpr std::array kKnown{
        Known{"css", "text/css"},
        Known{"less", "text/css"},
        Known{"sass", "text/css"},
        Known{"styl", "text/css"},
        Known{"csv", "text/csv"},
        Known{"html", "text/html"},
        Known{"ico", "image/vnd.microsoft.icon"},
        Known{"js", "text/javascript"},
        Known{"mjs", "text/javascript"},
        Known{"json", "application/json"},
        Known{"jsonld", "application/ld+json"},
        Known{"mp4", "video/mp4"},
        Known{"bin", "application/octet-stream"},
        Known{"rtf", "application/rtf"},
        Known{"svg", "image/svg+xml"},
        Known{"txt", "text/plain"},
    };
    // The comparison is exact, so "CSS" in capitals is unknown here and gets the fallback.
    for (const Known& known : kKnown) {
        if (known.extension == extension) {
            return known.type;
        }
    }
    return "text/html";
}

std::string_view type_by_name(std::string_view path) {
    // The last dot decides: "app.min.js" is looked up as "js".
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) {
        return "application/octet-stream";
    }
    return type_by_extension(path.substr(dot + 1));
}

}  // namespace

std::string_view sniff_content_type(std::string_view bytes) {
    for (const Signature& signature : kSignatures) {
        if (!has_at(bytes, signature.offset, signature.magic)) {
            continue;
        }
        // Both signatures at offset 8 are RIFF containers, told apart only by the later word. A
        // new signature at that offset would have to be RIFF as well.
        if (signature.offset == 8 && !has_at(bytes, 0, "RIFF")) {
            continue;
        }
        return signature.type;
    }
    return looks_like_html(bytes) ? "text/html" : "";
}

std::string_view content_type(std::string_view path, std::string_view sniffed) {
    // Tested before the sniffed type, which could be wrong here: an SVG that opens with "<!--"
    // sniffs as text/html.
    if (path.ends_with(".svg")) {
        return type_by_name(path);
    }
    if (!sniffed.empty() && sniffed != "text/plain") {
        return sniffed;
    }
    return type_by_name(path);
}

}  // namespace turnora::assets
