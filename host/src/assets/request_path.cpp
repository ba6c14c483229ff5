/*
 * Reduces a request to a readable path and a table key, in an order that matters. Query and
 * fragment are cut before decoding, so "%3F" stays part of a name. Decoding comes before the UTF-8
 * repair, since several escapes may form one character, and before splitting, so "%2F" separates
 * components too.
 */
#include "assets/request_path.h"

#include <algorithm>
#include <optional>

#include "common/utf8.h"

namespace turnora::assets {
namespace {

std::optional<int> hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// "%41" becomes "A"; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: "%4" at the end is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hex_value(text[i + 1]);
            const auto low = hex_value(text[i + 2]);
            if (high && low) {
                out.push_back(static_cast<char>(*high * 16 + *low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

RequestPath normalise_request_path(std::string_view request) {
    std::string_view raw = request.substr(0, request.find_first_of("?#"));
    if (raw.ends_with('/')) {
        raw.remove_suffix(1);
    }
    std::string path = utf8::make_valid(percent_decode(raw));
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }
    std::string key;
    std::size_t start = 0;
    // "a//b" gives "/a/b": the empty component between the slashes is skipped because `end` equals
    // `start`.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
        if (end > start) {
            key += '/';
            key.append(path, start, end - start);
        }
        start = end + 1;
    }
    // Reached when only separators were sent: "//" loses one slash at each end.
    if (key.empty()) {
        key = "/";
    }
    return RequestPath{std::move(path), std::move(key)};
}

}  // namespace turnora::assets
