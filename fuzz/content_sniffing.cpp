// Any first bytes and any name: a sniffed type is one of the known ones, and
// the type sent is never empty and follows the sniffed one except for SVG.
#include <cstdint>

#include "assets/content_type.h"
#include "promise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using turnora::fuzz::promise;
    const std::string_view input = turnora::fuzz::as_text(data, size);
    // The first line names the file; the rest is its content.
    const std::size_t newline = input.find('\n');
    const std::string_view name =
        newline == std::string_view::npos ? input : input.substr(0, newline);
    const std::string_view bytes =
        newline == std::string_view::npos ? input : input.substr(newline + 1);

    const std::string_view sniffed = turnora::assets::sniff_content_type(bytes);
    promise(sniffed.empty() || sniffed.find('/') != std::string_view::npos,
            "a sniffed type is a media type");
    const std::string_view sent = turnora::assets::content_type(name, sniffed);
    promise(!sent.empty(), "a type is always sent");
    if (name.ends_with(".svg")) {
        promise(sent == "image/svg+xml", "an SVG name decides");
    } else if (!sniffed.empty()) {
        promise(sent == sniffed, "a sniffed type wins over the name");
    }
    return 0;
}
