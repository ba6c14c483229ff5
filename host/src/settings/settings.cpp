#include "settings/settings.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "common/visitor_language.h"

namespace turnora::settings {

namespace {

constexpr std::string_view kGroup = "totem";
// Far more than any real settings file; a bound so that a wrong --config
// (a device, a huge log) cannot make the host read without end.
constexpr std::size_t kMostBytes = std::size_t{64} * 1024;
constexpr std::size_t kMostPrinterNameBytes = 255;

struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
struct KeyFileFree {
    void operator()(GKeyFile* f) const { g_key_file_free(f); }
};
struct StrvFree {
    void operator()(gchar** v) const { g_strfreev(v); }
};
struct GFree {
    void operator()(gchar* p) const { g_free(p); }
};
struct UriUnref {
    void operator()(GUri* u) const { g_uri_unref(u); }
};

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool has_control_character(std::string_view s) {
    for (const char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return true;
        }
    }
    return false;
}

bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "::1") {
        return true;
    }
    if (!host.starts_with("127.")) {
        return false;
    }
    int octets = 0;
    std::size_t start = 0;
    while (start <= host.size()) {
        const auto end = std::min(host.find('.', start), host.size());
        const std::string_view octet = host.substr(start, end - start);
        if (octet.empty() || octet.size() > 3 ||
            octet.find_first_not_of("0123456789") != std::string_view::npos ||
            std::stoi(std::string(octet)) > 255) {
            return false;
        }
        ++octets;
        start = end + 1;
    }
    return octets == 4;
}

// Where each key and group stands in the file, and the text GKeyFile is given:
// the file with every line it would refuse blanked out (so one bad line costs
// that line only, and line numbers stay true).
struct LineMap {
    std::string accepted_text;
    std::map<std::pair<std::string, std::string>, int> key_lines;
    std::map<std::string, int> group_lines;
    std::vector<std::string> problems;
};

LineMap map_lines(std::string_view text, std::string_view file_name) {
    LineMap map;
    std::string group;
    bool in_group = false;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const std::string where = std::string(file_name) + ":" + std::to_string(number) + ": ";
        const std::string_view content = trim(line);
        bool keep = true;
        if (g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr) == FALSE) {
            map.problems.push_back(where + "the line is not UTF-8 text; line ignored");
            keep = false;
        } else if (content.empty() || content.front() == '#') {
            // blank or comment
        } else if (content.front() == '[') {
            const std::string_view name = content.substr(1, content.size() - 1);
            if (!content.ends_with(']') || content.size() < 3 ||
                name.substr(0, name.size() - 1).find_first_of("[]") != std::string_view::npos ||
                has_control_character(name)) {
                map.problems.push_back(where + "\"" + std::string(content) +
                                       "\" is not a [group] name; line ignored");
                keep = false;
            } else {
                group = std::string(name.substr(0, name.size() - 1));
                in_group = true;
                map.group_lines.emplace(group, number);
            }
        } else if (const auto equals = content.find('=');
                   equals != std::string_view::npos && !trim(content.substr(0, equals)).empty()) {
            const std::string key(trim(content.substr(0, equals)));
            if (!in_group) {
                map.problems.push_back(where + key + ": outside the [" + std::string(kGroup) +
                                       "] group; ignored");
                keep = false;
            } else if (key.find_first_of("[]") != std::string::npos) {
                // A localised value (key[pt_BR]); the kiosk has none.
                map.problems.push_back(where + "unknown key \"" + key + "\" in [" + group +
                                       "]; ignored");
                keep = false;
            } else {
                map.key_lines[{group, key}] = number;
            }
        } else {
            map.problems.push_back(where + "\"" + std::string(content) +
                                   "\" is not KEY = VALUE, a [group] or a # comment; line ignored");
            keep = false;
        }
        if (keep) {
            map.accepted_text.append(line);
        }
        map.accepted_text.push_back('\n');
    }
    return map;
}

// The text value of `key`, or nothing with a problem when GKeyFile cannot read it.
std::optional<std::string> string_value(GKeyFile* file, const char* key, const std::string& where,
                                        std::vector<std::string>& problems) {
    GError* raw = nullptr;
    std::unique_ptr<gchar, GFree> value(g_key_file_get_string(file, kGroup.data(), key, &raw));
    const ErrorPtr error(raw);
    if (error) {
        problems.push_back(where + key +
                           ": the value cannot be read (a \\ other than \\s \\n \\t \\r "
                           "\\\\); using the default");
        return std::nullopt;
    }
    return std::string(value.get());
}

// The languages a `languages` value names (codes separated by spaces or
// commas), in the welcome screen's order with Portuguese first, or why not.
struct OfferedLanguages {
    std::optional<std::vector<std::string>> languages;
    std::string why_not;
};
OfferedLanguages offered_languages(std::string_view value) {
    std::set<VisitorLanguage> named{VisitorLanguage::portuguese};
    std::size_t start = 0;
    while (start < value.size()) {
        const auto end = std::min(value.find_first_of(" \t,", start), value.size());
        const std::string_view code = value.substr(start, end - start);
        start = end + 1;
        if (code.empty()) {
            continue;
        }
        const auto language = visitor_language(code);
        if (!language) {
            return {std::nullopt,
                    "\"" + std::string(code) + "\" is not one of " + visitor_language_codes()};
        }
        named.insert(*language);
    }
    std::vector<std::string> codes;
    for (const VisitorLanguageCode& each : kVisitorLanguages) {
        if (named.contains(each.language)) {
            codes.emplace_back(each.code);
        }
    }
    return {std::move(codes), {}};
}

}  // namespace

UrlCheck check_server_url(std::string_view text, BuildKind kind) {
    const auto refuse = [](std::string why) { return UrlCheck{std::nullopt, std::move(why)}; };
    if (text.empty() || has_control_character(text) || text.find(' ') != std::string_view::npos) {
        return refuse("not a URL");
    }
    const std::string whole(text);
    GError* raw = nullptr;
    const std::unique_ptr<GUri, UriUnref> uri(g_uri_parse(whole.c_str(), G_URI_FLAGS_NONE, &raw));
    const ErrorPtr error(raw);
    if (!uri) {
        return refuse("not a URL");
    }
    const std::string scheme = g_uri_get_scheme(uri.get());
    const char* host = g_uri_get_host(uri.get());
    if ((scheme == "https" || scheme == "http") && (host == nullptr || *host == '\0')) {
        return refuse("the URL has no host");
    }
    if (g_uri_get_userinfo(uri.get()) != nullptr || g_uri_get_query(uri.get()) != nullptr ||
        g_uri_get_fragment(uri.get()) != nullptr) {
        return refuse("the URL must hold no credentials, query or fragment");
    }
    if (scheme == "http") {
        if (kind == BuildKind::release) {
            return refuse("the central server is reached over https only");
        }
        if (!is_loopback_host(host)) {
            return refuse(
                "plain http is accepted only towards this machine (127.0.0.0/8, localhost, "
                "[::1])");
        }
    } else if (scheme != "https") {
        return refuse("the central server is reached over https only");
    }
    std::string url = whole;
    while (url.ends_with('/')) {
        url.pop_back();
    }
    return UrlCheck{std::move(url), {}};
}

SettingsReading read_settings_text(std::string_view text, std::string_view file_name,
                                   BuildKind kind) {
    SettingsReading reading;
    LineMap lines = map_lines(text, file_name);
    reading.problems = std::move(lines.problems);

    const std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
    GError* raw = nullptr;
    g_key_file_load_from_data(file.get(), lines.accepted_text.data(), lines.accepted_text.size(),
                              G_KEY_FILE_NONE, &raw);
    if (const ErrorPtr error(raw); error) {
        reading.problems.push_back(std::string(file_name) + ": " + error->message +
                                   "; starting with the defaults");
        return reading;
    }

    const auto where = [&](const std::string& group, const std::string& key) {
        const auto found = lines.key_lines.find({group, key});
        const int line = found == lines.key_lines.end() ? 0 : found->second;
        return std::string(file_name) + ":" + std::to_string(line) + ": ";
    };
    const std::unique_ptr<gchar*, StrvFree> groups(g_key_file_get_groups(file.get(), nullptr));
    for (gchar** g = groups.get(); *g != nullptr; ++g) {
        const std::string group = *g;
        if (group != kGroup) {
            reading.problems.push_back(std::string(file_name) + ":" +
                                       std::to_string(lines.group_lines[group]) +
                                       ": unknown group [" + group + "]; ignored");
            continue;
        }
        const std::unique_ptr<gchar*, StrvFree> keys(
            g_key_file_get_keys(file.get(), *g, nullptr, nullptr));
        for (gchar** k = keys.get(); *k != nullptr; ++k) {
            const std::string key = *k;
            if (key != "server_url" && key != "printer" && key != "direct_printers" &&
                key != "kiosk" && key != "languages") {
                reading.problems.push_back(where(group, key) + "unknown key \"" + key + "\" in [" +
                                           group + "]; ignored");
            }
        }
    }
    if (g_key_file_has_group(file.get(), kGroup.data()) == FALSE) {
        return reading;
    }

    Settings& settings = reading.settings;
    const std::string group(kGroup);
    if (g_key_file_has_key(file.get(), kGroup.data(), "server_url", nullptr) != FALSE) {
        const std::string at = where(group, "server_url");
        if (auto value = string_value(file.get(), "server_url", at, reading.problems);
            value && !value->empty()) {
            auto checked = check_server_url(*value, kind);
            if (checked.url) {
                settings.server_url = std::move(checked.url);
            } else {
                reading.problems.push_back(at + "server_url: \"" + *value + "\": " +
                                           checked.why_not + "; using the page's own address");
            }
        }
    }
    if (g_key_file_has_key(file.get(), kGroup.data(), "printer", nullptr) != FALSE) {
        const std::string at = where(group, "printer");
        if (auto value = string_value(file.get(), "printer", at, reading.problems);
            value && !value->empty()) {
            if (has_control_character(*value) || value->size() > kMostPrinterNameBytes) {
                reading.problems.push_back(at +
                                           "printer: not a printer name (control characters, or "
                                           "longer than 255 bytes); no printer preselected");
            } else {
                settings.printer = std::move(value);
            }
        }
    }
    if (g_key_file_has_key(file.get(), kGroup.data(), "direct_printers", nullptr) != FALSE) {
        const std::string at = where(group, "direct_printers");
        if (auto value = string_value(file.get(), "direct_printers", at, reading.problems);
            value && !value->empty()) {
            if (has_control_character(*value)) {
                reading.problems.push_back(at +
                                           "direct_printers: holds control characters; no direct "
                                           "printers from this file");
            } else {
                settings.direct_printers = std::move(value);
            }
        }
    }
    if (g_key_file_has_key(file.get(), kGroup.data(), "kiosk", nullptr) != FALSE) {
        GError* bool_raw = nullptr;
        const gboolean kiosk =
            g_key_file_get_boolean(file.get(), kGroup.data(), "kiosk", &bool_raw);
        if (const ErrorPtr error(bool_raw); error) {
            reading.problems.push_back(where(group, "kiosk") +
                                       "kiosk: must be true or false; using false");
        } else {
            settings.kiosk = kiosk != FALSE;
        }
    }
    if (g_key_file_has_key(file.get(), kGroup.data(), "languages", nullptr) != FALSE) {
        const std::string at = where(group, "languages");
        if (auto value = string_value(file.get(), "languages", at, reading.problems);
            value && !value->empty()) {
            auto offered = offered_languages(*value);
            if (offered.languages) {
                settings.languages = std::move(offered.languages);
            } else {
                reading.problems.push_back(at + "languages: " + offered.why_not +
                                           "; offering every language");
            }
        }
    }
    return reading;
}

Settings read_settings_file(const std::filesystem::path& file, bool must_exist, BuildKind kind,
                            const LogSink& log) {
    const std::string name = file.string();
    std::error_code ignored;
    if (std::filesystem::is_directory(file, ignored)) {
        log.error("[settings] cannot read " + name +
                  ": it is a folder; starting with the defaults");
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        const int why = errno;
        if (why != ENOENT || must_exist) {
            log.error("[settings] cannot read " + name + ": " + std::strerror(why) +
                      "; starting with the defaults");
        }
        return {};
    }
    std::string text(kMostBytes + 1, '\0');
    const auto got = in.rdbuf()->sgetn(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad() || got < 0) {
        log.error("[settings] cannot read " + name + "; starting with the defaults");
        return {};
    }
    if (static_cast<std::size_t>(got) > kMostBytes) {
        log.error("[settings] " + name +
                  " is larger than 64 KiB, not a settings file; starting with the "
                  "defaults");
        return {};
    }
    text.resize(static_cast<std::size_t>(got));
    SettingsReading reading = read_settings_text(text, name, kind);
    for (const std::string& problem : reading.problems) {
        log.warning("[settings] " + problem);
    }
    return reading.settings;
}

}  // namespace turnora::settings
