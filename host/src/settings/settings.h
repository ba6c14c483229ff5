#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/log.h"
#include "escpos/code_pages.h"

namespace turnora::settings {

// The hours in which the unit serves, as minutes after midnight; a span that
// closes before it opens runs over midnight (22:00-06:00).
struct ScreenHours {
    int opens = 0;
    int closes = 0;
    bool operator==(const ScreenHours&) const = default;
};

// What an installation may set for its kiosk, read once at start from
// /etc/turnora-totem/totem.conf and then from each totem.conf.d/*.conf beside
// it in name order (GKeyFile syntax, group [totem]); a later file wins key by
// key. Every key is optional; an absent or bad key leaves what the files
// before it gave, or its default.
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
    // How far the monitor is turned clockwise from its usual position, in
    // degrees: 0, 90, 180 or 270 (a landscape monitor mounted on its side);
    // the kiosk session turns the picture to match.
    int rotation = 0;
    // The monitor the kiosk session shows on, by its connector's name
    // (HDMI-A-1). None: every monitor.
    std::optional<std::string> output;
    // Outside these hours the screen is black and the page rests. None: always on.
    std::optional<ScreenHours> screen_hours;
    // The languages the visitor is offered, by their codes in the welcome
    // screen's order, Portuguese ("pt-BR") always first. None: all of them.
    std::optional<std::vector<std::string>> languages;
    // The code page tickets are printed in and its ESC t number on the
    // printer ("pc860", Epson's number, or "pc860:19"). None ("ascii"): every
    // text folded to 7-bit ASCII.
    std::optional<escpos::CodeTable> ticket_code_page;
};

// Whether plain http towards this machine is accepted for the server URL
// (development builds only; a release build takes https alone).
enum class BuildKind { development, release };

struct SettingsReading {
    Settings settings;
    // One line per problem, "FILE:LINE: KEY: what is wrong; what was done
    // instead" ("FILE: …" for a whole file), without the log's tag.
    std::vector<std::string> problems;
    // Those of the problems that cost a whole file (it could not be read):
    // errors in the log, where a value set aside is a warning.
    std::vector<std::string> unread_files;
};

// Reads the settings text of the file called `file_name` (used in problems only).
// Never fails: a bad line or value is a problem, and its key keeps its default.
SettingsReading read_settings_text(std::string_view text, std::string_view file_name,
                                   BuildKind kind);

// The folder of drop-ins read after `file`: FILE.d (totem.conf.d).
std::filesystem::path drop_in_folder(const std::filesystem::path& file);

// Reads `file`, then each *.conf in its drop-in folder in name order. A
// missing file or folder is no problem, unless `must_exist` (a file the
// operator named on the command line). Anything but a regular file is refused
// without being opened for reading (a FIFO would never end).
SettingsReading read_settings(const std::filesystem::path& file, bool must_exist, BuildKind kind);

// read_settings, writing each problem to `log` as one "[settings] …" line.
Settings read_settings_file(const std::filesystem::path& file, bool must_exist, BuildKind kind,
                            const LogSink& log);

// Every key of [totem].
std::vector<std::string_view> key_names();

// The text form of screen_hours, "HH:MM-HH:MM".
std::string screen_hours_text(const ScreenHours& hours);

// The central server's base URL as the kiosk accepts it: https with a host and
// no query, fragment or credentials (plain http only to a loopback host in a
// development build). The URL without trailing slashes, or why it is refused.
struct UrlCheck {
    std::optional<std::string> url;
    std::string why_not;
};
UrlCheck check_server_url(std::string_view text, BuildKind kind);

}  // namespace turnora::settings
