#pragma once

#include <optional>
#include <string>
#include <vector>

namespace turnora::shell {

// What the installation's settings tell the page.
struct PageSettings {
    // The central server's base URL; none: the page keeps the one it was built with.
    std::optional<std::string> server_url;
    // The printer to choose on the first start; none: the operator chooses.
    std::optional<std::string> printer;
    // The codes of the languages the visitor is offered; none: all of them.
    std::optional<std::vector<std::string>> languages;
    // The hours the unit serves, as minutes after midnight; none: always.
    struct Hours {
        int opens = 0;
        int closes = 0;
    };
    std::optional<Hours> screen_hours;
};

// The script placed in the top frame before any page script: it defines the
// read-only window.__TURNORA_SETTINGS__ = {serverUrl?, printer?, languages?,
// screenHours?: {opens, closes}} (only the keys that are set).
std::string page_settings_script(const PageSettings& settings);

}  // namespace turnora::shell
