#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace turnora {

// Objects keep their members in the order they were written or read: argument
// decoding visits members in order, and PrinterInfo puts `name` first.
using Json = nlohmann::ordered_json;

// `value` as compact JSON text (UTF-8, nothing escaped that need not be).
// Bytes in texts that are not valid UTF-8 become U+FFFD instead of failing, so
// an outcome carrying a printer's or a child process's words can always be
// sent.
inline std::string to_json_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace turnora
