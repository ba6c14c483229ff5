/*
 * Writes the settings that are set into one JSON object and places its text as a literal in a
 * script that defines a window property.
 */
#include "shell/page_settings.h"

#include "common/json.h"

namespace turnora::shell {

std::string page_settings_script(const PageSettings& settings) {
    Json values = Json::object();
    if (settings.server_url) {
        values["serverUrl"] = *settings.server_url;
    }
    if (settings.printer) {
        values["printer"] = *settings.printer;
    }
    if (settings.languages) {
        values["languages"] = *settings.languages;
    }
    if (settings.screen_hours) {
        values["screenHours"] = {{"opens", settings.screen_hours->opens},
                                 {"closes", settings.screen_hours->closes}};
    }
    // The replace handler turns ill-formed UTF-8 in a setting into U+FFFD; with the default one,
    // dump would throw.
    const std::string object = values.dump(-1, ' ', false, Json::error_handler_t::replace);
    return "Object.defineProperty(window, \"__TURNORA_SETTINGS__\", { value: Object.freeze(" +
           object + "), writable: false, configurable: false, enumerable: false });\n";
}

}  // namespace turnora::shell
