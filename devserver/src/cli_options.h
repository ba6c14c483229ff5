#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace turnora::devserver {

struct CliOptions {
    std::string bind = "127.0.0.1";
    int port = 8787;                       // 0: any free port
    std::optional<std::string> db_path;    // none: a fresh in-memory database
    std::optional<std::string> seed_path;  // none: the compiled-in demo seed
    std::vector<std::string> allowed_origins = {"turnora://totem.localhost",
                                                "http://localhost:1420", "http://127.0.0.1:1420"};
    bool allow_loopback_origins = false;
    bool faults = false;
    std::optional<std::string> public_url;  // none: http://BIND:PORT
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program name. Fails with a text naming the
// unknown flag or the bad value.
[[nodiscard]] Result<CliOptions> parse_cli(std::span<const std::string_view> args);

[[nodiscard]] std::string_view usage_text();

}  // namespace turnora::devserver
