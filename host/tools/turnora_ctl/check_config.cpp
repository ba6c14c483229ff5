// `turnora-ctl check-config [FILE]` and `turnora-ctl config-value KEY [FILE]`:
// the installation's settings as the kiosk reads them (the file, then its
// drop-ins), without starting anything.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "escpos/code_pages.h"
#include "settings/settings.h"
#include "subcommands.h"

namespace turnora::ctl {
namespace {

#if TURNORA_DEVELOPMENT_BUILD
constexpr settings::BuildKind kBuildKind = settings::BuildKind::development;
#else
// Also chosen when the macro is not defined, since #if reads an unknown name as 0.
constexpr settings::BuildKind kBuildKind = settings::BuildKind::release;
#endif

// TURNORA_SETTINGS_FILE must be a string literal, because it is joined to its neighbours at
// compile time.
constexpr const char* kCheckUsage =
    "usage: turnora-ctl check-config [FILE]\n"
    "  Reads the settings as the kiosk does at its start: FILE (default " TURNORA_SETTINGS_FILE
    ")\n"
    "  and then each FILE.d/*.conf in name order, a later file winning key by key.\n"
    "  Prints each problem as FILE:LINE: text. Exit status: 0 no problem, 1 problems,\n"
    "  2 wrong usage.\n";

constexpr const char* kValueUsage =
    "usage: turnora-ctl config-value KEY [FILE]\n"
    "  Prints the value the kiosk takes for KEY from FILE (default " TURNORA_SETTINGS_FILE
    ")\n"
    "  and its drop-ins: nothing when the key keeps its default. Problems are\n"
    "  check-config's to tell; ticket_code_page shows ascii, or a code page with\n"
    "  its ESC t number (pc860:3).\n"
    "  Exit status: 0, or 2 for wrong usage or an unknown KEY.\n";

// The usage, with every key the settings know.
std::string value_usage() {
    // The list comes from the settings, while value_of has its own chain of comparisons. A key
    // added to the settings needs a branch there too, or it is listed here and then refused as
    // unknown.
    std::string text = std::string(kValueUsage) + "  KEY is one of:";
    for (const std::string_view key : settings::key_names()) {
        text += " " + std::string(key);
    }
    return text + "\n";
}

// fputs may only fill the buffer, so the flush is what brings a write error, such as a full disk,
// into the result. Callers turn false into exit status 1.
bool write_out(std::FILE* to, const std::string& text) {
    return std::fputs(text.c_str(), to) >= 0 && std::fflush(to) == 0;
}

struct Target {
    std::filesystem::path file;
    // True when the path came from the command line, false for the default path; read_settings is
    // told which.
    bool named = false;
};

// None means wrong usage, which both callers answer with exit status 2: more than one argument, an
// empty one, or one starting with a dash, so that a mistyped option is not taken for a file name.
std::optional<Target> target_of(std::span<const std::string_view> args) {
    if (args.size() > 1 || (!args.empty() && (args[0].empty() || args[0].starts_with('-')))) {
        return std::nullopt;
    }
    if (args.empty()) {
        return Target{TURNORA_SETTINGS_FILE, false};
    }
    return Target{std::filesystem::path(args[0]), true};
}

// The effective value of `key` as the settings file would write it; none
// when the key keeps its default, nothing at all for an unknown key.
std::optional<std::optional<std::string>> value_of(const settings::Settings& s,
                                                   std::string_view key) {
    using Value = std::optional<std::string>;
    if (key == "server_url") {
        return Value(s.server_url);
    }
    if (key == "printer") {
        return Value(s.printer);
    }
    if (key == "direct_printers") {
        return Value(s.direct_printers);
    }
    if (key == "kiosk") {
        return Value(s.kiosk ? "true" : "false");
    }
    if (key == "rotation") {
        return Value(std::to_string(s.rotation));
    }
    if (key == "output") {
        return Value(s.output);
    }
    if (key == "screen_hours") {
        // Value() is an empty inner optional inside a filled outer one: the key is known but has
        // no value to show. The bare nullopt at the end of the function empties the outer one and
        // means an unknown key.
        return s.screen_hours ? Value(settings::screen_hours_text(*s.screen_hours)) : Value();
    }
    if (key == "ticket_code_page") {
        return Value(escpos::code_table_text(s.ticket_code_page));
    }
    if (key == "languages") {
        if (!s.languages) {
            return Value();
        }
        // Joins the codes with single spaces, none in front: "pt" and "en" give "pt en". An empty
        // list gives an empty string, which still counts as a value.
        std::string codes;
        for (const std::string& code : *s.languages) {
            codes += (codes.empty() ? "" : " ") + code;
        }
        return Value(codes);
    }
    return std::nullopt;
}

}  // namespace

int run_check_config(std::span<const std::string_view> args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        return write_out(stdout, kCheckUsage) ? 0 : 1;
    }
    const auto target = target_of(args);
    if (!target) {
        std::fputs(kCheckUsage, stderr);
        return 2;
    }
    const settings::SettingsReading reading =
        settings::read_settings(target->file, target->named, kBuildKind);
    std::string report;
    for (const std::string& problem : reading.problems) {
        report += problem + "\n";
    }
    // Status 0 therefore means both that no problem was found and that the report was written out.
    if (!write_out(stdout, report)) {
        return 1;
    }
    return reading.problems.empty() ? 0 : 1;
}

int run_config_value(std::span<const std::string_view> args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        return write_out(stdout, value_usage()) ? 0 : 1;
    }
    // This must come before subspan(1) and args[0], which are undefined on an empty span.
    if (args.empty()) {
        std::fputs(value_usage().c_str(), stderr);
        return 2;
    }
    const auto target = target_of(args.subspan(1));
    if (!target) {
        std::fputs(value_usage().c_str(), stderr);
        return 2;
    }
    const settings::SettingsReading reading =
        settings::read_settings(target->file, target->named, kBuildKind);
    // The key is checked only after the settings are read. Problems found in that reading are not
    // printed and do not change the exit status.
    const auto value = value_of(reading.settings, args[0]);
    if (!value) {
        std::fputs(("turnora-ctl: unknown key " + std::string(args[0]) + "\n").c_str(), stderr);
        std::fputs(value_usage().c_str(), stderr);
        return 2;
    }
    // The first star opens the outer optional, already checked above, and the second the value
    // itself. A key without a value prints no bytes at all, while an empty value prints a lone
    // line break.
    return write_out(stdout, value->has_value() ? **value + "\n" : std::string()) ? 0 : 1;
}

}  // namespace turnora::ctl
