#include "seed.h"

#include <set>

#include <nlohmann/json.hpp>

namespace turnora::devserver {

namespace {

using Json = nlohmann::json;

// Seed errors unwind to parse_seed, which turns them into one failure text.
struct SeedError {
    std::string text;
};

std::string at(const std::string& where, const char* key) {
    return where + "." + key;
}

std::string at(const std::string& where, const char* key, std::size_t index) {
    return where + (where.empty() ? "" : ".") + key + "[" + std::to_string(index) + "]";
}

const Json& member(const Json& object, const std::string& where, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        throw SeedError{at(where, key) + ": missing"};
    }
    return *it;
}

std::string text(const Json& object, const std::string& where, const char* key, bool required) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required) {
            throw SeedError{at(where, key) + ": missing"};
        }
        return {};
    }
    if (!it->is_string()) {
        throw SeedError{at(where, key) + ": must be a string"};
    }
    auto value = it->get<std::string>();
    if (required && value.empty()) {
        throw SeedError{at(where, key) + ": must not be empty"};
    }
    return value;
}

const Json& list(const Json& object, const std::string& where, const char* key) {
    const Json& value = member(object, where, key);
    if (!value.is_array() || value.empty()) {
        throw SeedError{at(where, key) + ": must be a non-empty list"};
    }
    return value;
}

void require_object(const Json& value, const std::string& where) {
    if (!value.is_object()) {
        throw SeedError{where + ": must be an object"};
    }
}

SeedService read_service(const Json& json, const std::string& where) {
    require_object(json, where);
    SeedService service;
    service.name = text(json, where, "name", true);
    service.description = text(json, where, "description", false);
    service.color = text(json, where, "color", false);
    const std::string prefix = text(json, where, "prefix", true);
    if (prefix.size() != 1 || prefix[0] < 'A' || prefix[0] > 'Z') {
        throw SeedError{at(where, "prefix") + ": must be one letter A-Z"};
    }
    service.prefix = prefix[0];
    return service;
}

SeedPriority read_priority(const Json& json, const std::string& where) {
    require_object(json, where);
    SeedPriority priority;
    priority.name = text(json, where, "name", true);
    priority.description = text(json, where, "description", false);
    const auto flag = json.find("priority");
    if (flag != json.end() && !flag->is_null()) {
        if (!flag->is_boolean()) {
            throw SeedError{at(where, "priority") + ": must be true or false"};
        }
        priority.is_priority = flag->get<bool>();
    }
    return priority;
}

SeedUnit read_unit(const Json& json, const std::string& where, std::set<std::string>& tokens) {
    require_object(json, where);
    SeedUnit unit;
    unit.name = text(json, where, "name", true);
    unit.token = text(json, where, "token", true);
    if (!tokens.insert(unit.token).second) {
        throw SeedError{at(where, "token") + ": used by another unit"};
    }
    std::string pin = text(json, where, "pin", false);
    if (!pin.empty()) {
        const bool digits = pin.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || pin.size() < 4 || pin.size() > 6) {
            throw SeedError{at(where, "pin") + ": must be 4 to 6 digits"};
        }
        unit.pin = std::move(pin);
    }
    const Json& services = list(json, where, "services");
    for (std::size_t i = 0; i < services.size(); ++i) {
        unit.services.push_back(read_service(services[i], at(where, "services", i)));
    }
    const Json& priorities = list(json, where, "priorities");
    for (std::size_t i = 0; i < priorities.size(); ++i) {
        unit.priorities.push_back(read_priority(priorities[i], at(where, "priorities", i)));
    }
    return unit;
}

}  // namespace

Result<Seed> parse_seed(std::string_view json_text) {
    const Json json = Json::parse(json_text, nullptr, false);
    if (json.is_discarded()) {
        return Result<Seed>::fail("the seed is not valid JSON");
    }
    try {
        const std::string top = "seed";
        require_object(json, top);
        Seed seed;
        std::set<std::string> tokens;
        const Json& workspaces = list(json, top, "workspaces");
        for (std::size_t w = 0; w < workspaces.size(); ++w) {
            const std::string where = at("", "workspaces", w);
            require_object(workspaces[w], where);
            SeedWorkspace workspace;
            workspace.name = text(workspaces[w], where, "name", true);
            const Json& units = list(workspaces[w], where, "units");
            for (std::size_t u = 0; u < units.size(); ++u) {
                workspace.units.push_back(read_unit(units[u], at(where, "units", u), tokens));
            }
            seed.workspaces.push_back(std::move(workspace));
        }
        return Result<Seed>::ok(std::move(seed));
    } catch (const SeedError& error) {
        return Result<Seed>::fail(error.text);
    }
}

Result<SeedService> parse_service(std::string_view json_text) {
    const Json json = Json::parse(json_text, nullptr, false);
    if (json.is_discarded()) {
        return Result<SeedService>::fail("the service is not valid JSON");
    }
    try {
        return Result<SeedService>::ok(read_service(json, "service"));
    } catch (const SeedError& error) {
        return Result<SeedService>::fail(error.text);
    }
}

}  // namespace turnora::devserver
