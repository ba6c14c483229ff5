#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace turnora::devserver {

struct SeedService {
    std::string name;
    std::string description;  // empty: none
    char prefix = 'A';        // one letter A-Z, starts the ticket label
    std::string color;        // CSS colour; empty: none
};

struct SeedPriority {
    std::string name;
    std::string description;
    bool is_priority = false;  // tickets get the "P" marker
};

struct SeedUnit {
    std::string name;
    std::string token;               // the kiosk's access token
    std::optional<std::string> pin;  // 4 to 6 digits, in clear only here
    std::vector<SeedService> services;
    std::vector<SeedPriority> priorities;
};

struct SeedWorkspace {
    std::string name;
    std::vector<SeedUnit> units;
};

struct Seed {
    std::vector<SeedWorkspace> workspaces;
};

// Reads and checks a seed file's text. The failure text names the offending
// place, e.g. "workspaces[0].units[1].services[2].prefix: must be one letter A-Z".
// Tokens must be unique in the whole seed.
[[nodiscard]] Result<Seed> parse_seed(std::string_view json_text);

// Reads one service as a seed file writes it ({"name", "prefix", "color"?,
// "description"?}); failure texts name the field, e.g. "service.prefix: ...".
[[nodiscard]] Result<SeedService> parse_service(std::string_view json_text);

}  // namespace turnora::devserver
