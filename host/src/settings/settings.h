#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/log.h"

namespace turnora::settings {

// What an installation may set for its kiosk, read once at start from
// /etc/turnora-totem/totem.conf (GKeyFile syntax, group [totem]). Every key is
// optional; an absent or bad key leaves its default.
struct Settings {
    // The central server's base URL, without a trailing slash. None: the
    // address the page was built with.
    std::optional<std::string> server_url;
    // The printer the page chooses on its first start. None: the operator chooses.
    std::optional<std::string> printer;
    // The receipt printers written to directly, without CUPS (tcp://HOST:PORT,
    // a serial device under /dev), separated by commas or spaces, as the
    // operator wrote them; the print system checks each name.
    std::optional<std::string> direct_printers;
    // Full screen, no decorations, deaf to close requests.
    bool kiosk = false;
    // The languages the visitor is offered, by their codes in the welcome
    // screen's order, Portuguese ("pt-BR") always first. None: all of them.
    std::optional<std::vector<std::string>> languages;
};

// Whether plain http towards this machine is accepted for the server URL
// (development builds only; a release build takes https alone).
enum class BuildKind { development, release };

struct SettingsReading {
    Settings settings;
    // One line per problem, each naming the file, the line and the key, and
    // saying what was done instead (without the log's tag).
    std::vector<std::string> problems;
};

// Reads the settings text of the file called `file_name` (used in problems only).
// Never fails: a bad line or value is a problem, and its key keeps its default.
SettingsReading read_settings_text(std::string_view text, std::string_view file_name,
                                   BuildKind kind);

// Reads `file` and writes each problem to `log` as one "[settings] …" line. A
// missing file gives the defaults, silently unless `must_exist` (a file the
// operator named on the command line).
Settings read_settings_file(const std::filesystem::path& file, bool must_exist, BuildKind kind,
                            const LogSink& log);

// The central server's base URL as the kiosk accepts it: https with a host and
// no query, fragment or credentials (plain http only to a loopback host in a
// development build). The URL without trailing slashes, or why it is refused.
struct UrlCheck {
    std::optional<std::string> url;
    std::string why_not;
};
UrlCheck check_server_url(std::string_view text, BuildKind kind);

}  // namespace turnora::settings
