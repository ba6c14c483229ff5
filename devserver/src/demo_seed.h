#pragma once

#include <string_view>

namespace turnora::devserver {

// The shipped demo seed (seed/demo.json), compiled in.
std::string_view demo_seed_json();

}  // namespace turnora::devserver
