#pragma once

#include <nlohmann/json.hpp>

namespace turnora {

// Objects keep their members in the order they were written or read: argument
// decoding visits members in order, and PrinterInfo puts `name` first.
using Json = nlohmann::ordered_json;

}  // namespace turnora
