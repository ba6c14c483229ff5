/*
 * Reads the kiosk's settings from one key file and the .conf files in its drop-in folder, later
 * files overriding earlier ones key by key. Each file is read with a size bound, map_lines blanks
 * the lines GKeyFile would refuse and notes line numbers, and read_text_into hands each value to
 * its apply function from kKeys. The settings, the record of where each key was given and the
 * problem list are carried from file to file, so a refused value leaves the earlier one standing
 * and becomes a message. read_settings_file logs the messages once everything is read.
 */
#include "settings/settings.h"

#include <glib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
// The message in apply_printer spells this number out, so the two change together.
constexpr std::size_t kMostPrinterNameBytes = 255;

// These deleters hand GLib's memory back through GLib's own functions on every way out of a scope;
// plain delete must not be used on it.
struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
struct KeyFileFree {
    void operator()(GKeyFile* f) const { g_key_file_free(f); }
};
// Frees the array and the strings in it, so a name needed later has to be copied first.
struct StrvFree {
    void operator()(gchar** v) const { g_strfreev(v); }
};
struct GFree {
    void operator()(gchar* p) const { g_free(p); }
};
struct UriUnref {
    void operator()(GUri* u) const { g_uri_unref(u); }
};

// Cuts spaces and tabs only; the result is a view into s. For "  a b " first is 2 and the last
// kept position 4, which gives the 3 characters "a b".
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool has_control_character(std::string_view s) {
    for (const char c : s) {
        // char may be signed; without the cast the bytes of accented UTF-8 letters would be
        // negative and count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return true;
        }
    }
    return false;
}

// Judges the text alone and looks no name up. IPv6 hosts come from GUri without their brackets,
// hence the plain ::1.
bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "::1") {
        return true;
    }
    if (!host.starts_with("127.")) {
        return false;
    }
    int octets = 0;
    std::size_t start = 0;
    // With <= a trailing dot still gives one more, empty octet, so "127.0.0.1." is refused. After
    // a last octet without a dot, start is size + 1 and the loop ends.
    while (start <= host.size()) {
        const auto end = std::min(host.find('.', start), host.size());
        const std::string_view octet = host.substr(start, end - start);
        // Length and digits are checked before std::stoi, which would throw on other text.
        if (octet.empty() || octet.size() > 3 ||
            octet.find_first_not_of("0123456789") != std::string_view::npos ||
            std::stoi(std::string(octet)) > 255) {
            return false;
        }
        ++octets;
        start = end + 1;
    }
    // Short forms such as 127.1 have only two octets and are refused.
    return octets == 4;
}

// Where each key and group stands in the file, and the text GKeyFile is given:
// the file with every line it would refuse blanked out (so one bad line costs
// that line only, and line numbers stay true).
struct LineMap {
    std::string accepted_text;
    // Keyed by group and key; holds the line of the latest occurrence, the one whose value counts.
    std::map<std::pair<std::string, std::string>, int> key_lines;
    // Holds the first line of each group, also when the group is opened again further down.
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
        // Steps over the newline. A last line without one puts start past the end, which stops the
        // loop.
        start = end + 1;
        ++number;
        // Files with CRLF line ends would otherwise carry the \r into their values.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const std::string where = std::string(file_name) + ":" + std::to_string(number) + ": ";
        const std::string_view content = trim(line);
        bool keep = true;
        // Comes first because the branches below quote the line in their messages. With a length
        // given, g_utf8_validate refuses NUL bytes too.
        if (g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr) == FALSE) {
            map.problems.push_back(where + "the line is not UTF-8 text; line ignored");
            keep = false;
        } else if (content.empty() || content.front() == '#') {
            // blank or comment
        } else if (content.front() == '[') {
            // Still holds the closing bracket: "[totem]" gives "totem]", and the last character is
            // cut off where the name is used. The size test below refuses "[]".
            const std::string_view name = content.substr(1, content.size() - 1);
            if (!content.ends_with(']') || content.size() < 3 ||
                name.substr(0, name.size() - 1).find_first_of("[]") != std::string_view::npos ||
                has_control_character(name)) {
                map.problems.push_back(where + "\"" + std::string(content) +
                                       "\" is not a [group] name; line ignored");
                // group keeps its old value. GKeyFile sees a blank line here, so both count the
                // keys that follow to the group before.
                keep = false;
            } else {
                group = std::string(name.substr(0, name.size() - 1));
                in_group = true;
                map.group_lines.emplace(group, number);
            }
        } else if (const auto equals = content.find('=');
                   equals != std::string_view::npos && !trim(content.substr(0, equals)).empty()) {
            // The split is at the first =, so a value may hold more of them.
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
                // try_emplace leaves an existing entry alone, so at still has the earlier line for
                // the message before the number is moved on.
                const auto [at, first] = map.key_lines.try_emplace({group, key}, number);
                if (!first) {
                    // A tool that appends its value to the file leaves the old one
                    // above it: the operator should know which one counts.
                    map.problems.push_back(where + key + ": given again (first on line " +
                                           std::to_string(at->second) + "); the last one counts");
                    at->second = number;
                }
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

// Why a value is refused, and what the kiosk does instead when no earlier file
// gave the key.
struct Refusal {
    std::string reason;
    // A view, so it has to point at text that outlives the call; the apply functions give string
    // literals.
    std::string_view otherwise;
};

// Sets one key from its value (without quotes; empty: back to the default).
using ApplyValue = std::optional<Refusal> (*)(const std::string& value, BuildKind kind,
                                              Settings& settings);

// Like the other apply functions, it changes settings only when it accepts the value. The caller
// relies on that when it reports that an earlier file's value is kept. An empty value is accepted
// and clears what an earlier file gave.
std::optional<Refusal> apply_server_url(const std::string& value, BuildKind kind,
                                        Settings& settings) {
    if (value.empty()) {
        settings.server_url.reset();
        return std::nullopt;
    }
    auto checked = check_server_url(value, kind);
    if (!checked.url) {
        return Refusal{"\"" + value + "\": " + checked.why_not, "using the page's own address"};
    }
    settings.server_url = std::move(checked.url);
    return std::nullopt;
}

std::optional<Refusal> apply_printer(const std::string& value, BuildKind /*kind*/,
                                     Settings& settings) {
    // The size is in bytes, so a name with accented letters reaches the limit with fewer than 255
    // characters.
    if (has_control_character(value) || value.size() > kMostPrinterNameBytes) {
        return Refusal{"not a printer name (control characters, or longer than 255 bytes)",
                       "no printer preselected"};
    }
    settings.printer = value.empty() ? std::nullopt : std::optional(value);
    return std::nullopt;
}

std::optional<Refusal> apply_direct_printers(const std::string& value, BuildKind /*kind*/,
                                             Settings& settings) {
    if (has_control_character(value)) {
        return Refusal{"holds control characters", "no direct printers from this file"};
    }
    // Kept as one text; the list is not split or checked further here.
    settings.direct_printers = value.empty() ? std::nullopt : std::optional(value);
    return std::nullopt;
}

std::optional<Refusal> apply_kiosk(const std::string& value, BuildKind /*kind*/,
                                   Settings& settings) {
    // Only these exact spellings count: "True" or "yes" is refused, while an empty value means
    // false.
    if (value == "true" || value == "1") {
        settings.kiosk = true;
    } else if (value == "false" || value == "0" || value.empty()) {
        settings.kiosk = false;
    } else {
        return Refusal{"must be true or false", "using false"};
    }
    return std::nullopt;
}

std::optional<Refusal> apply_rotation(const std::string& value, BuildKind /*kind*/,
                                      Settings& settings) {
    for (const int degrees : {0, 90, 180, 270}) {
        // Compares text instead of parsing a number, so "090" and "+90" are refused.
        if (value == std::to_string(degrees)) {
            settings.rotation = degrees;
            return std::nullopt;
        }
    }
    if (value.empty()) {
        settings.rotation = 0;
        return std::nullopt;
    }
    return Refusal{"\"" + value + "\": must be 0, 90, 180 or 270", "using 0"};
}

constexpr std::size_t kMostOutputNameBytes = 64;

std::optional<Refusal> apply_output(const std::string& value, BuildKind /*kind*/,
                                    Settings& settings) {
    // An empty value passes, as it has no character outside the list, and then clears the output
    // below.
    const bool connector_name =
        value.size() <= kMostOutputNameBytes &&
        value.find_first_not_of(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.") ==
            std::string::npos;
    if (!connector_name) {
        return Refusal{
            "\"" + value + "\": not a connector name (letters, digits, - _ . such as HDMI-A-1)",
            "using every monitor"};
    }
    settings.output = value.empty() ? std::nullopt : std::optional(value);
    return std::nullopt;
}

// "HH:MM" as minutes after midnight (24:00 closes at midnight).
std::optional<int> minutes_of(std::string_view text) {
    // The exact length makes the fixed positions 0 to 4 valid for the reads below, and refuses
    // "7:00".
    if (text.size() != 5 || text[2] != ':') {
        return std::nullopt;
    }
    // Reads the two digits at a position: 0 for the hours, 3 for the minutes.
    const auto digits = [&](std::size_t at) -> std::optional<int> {
        const char tens = text[at];
        const char ones = text[at + 1];
        if (tens < '0' || tens > '9' || ones < '0' || ones > '9') {
            return std::nullopt;
        }
        return (tens - '0') * 10 + (ones - '0');
    };
    const auto hours = digits(0);
    const auto minutes = digits(3);
    // 24 is allowed with 00 minutes only: "24:00" gives 1440, "24:01" nothing.
    if (!hours || !minutes || *minutes > 59 || *hours > 24 || (*hours == 24 && *minutes != 0)) {
        return std::nullopt;
    }
    return *hours * 60 + *minutes;
}

std::optional<Refusal> apply_screen_hours(const std::string& value, BuildKind /*kind*/,
                                          Settings& settings) {
    if (value.empty()) {
        settings.screen_hours.reset();
        return std::nullopt;
    }
    // Without a dash both times stay empty and end in the same refusal as a malformed time. Blanks
    // around the dash are trimmed: "07:00 - 19:00" gives 420 and 1140.
    const auto dash = value.find('-');
    const auto opens = dash == std::string::npos
                           ? std::nullopt
                           : minutes_of(trim(std::string_view(value).substr(0, dash)));
    const auto closes = dash == std::string::npos
                            ? std::nullopt
                            : minutes_of(trim(std::string_view(value).substr(dash + 1)));
    if (!opens || !closes) {
        return Refusal{"\"" + value + "\": not HH:MM-HH:MM (such as 07:00-19:00)",
                       "the screen stays on"};
    }
    // Taken modulo 1440 so that 00:00 and 24:00 count as the same moment; "00:00-24:00" is
    // refused. Hours that pass midnight are accepted: "22:00-06:00" gives 1320 and 360.
    if (*opens % (24 * 60) == *closes % (24 * 60)) {
        return Refusal{"\"" + value + "\": opens and closes at the same time",
                       "the screen stays on"};
    }
    settings.screen_hours = ScreenHours{*opens, *closes};
    return std::nullopt;
}

// The languages a `languages` value names (codes separated by spaces or
// commas), in the welcome screen's order with Portuguese first.
std::optional<Refusal> apply_languages(const std::string& value, BuildKind /*kind*/,
                                       Settings& settings) {
    if (value.empty()) {
        settings.languages.reset();
        return std::nullopt;
    }
    // Starts with Portuguese, so it is offered whether or not the value names it. Being a set, it
    // also absorbs codes given twice.
    std::set<VisitorLanguage> named{VisitorLanguage::portuguese};
    std::size_t start = 0;
    while (start < value.size()) {
        const auto end = std::min(value.find_first_of(" \t,", start), value.size());
        const std::string_view code = std::string_view(value).substr(start, end - start);
        start = end + 1;
        // A comma followed by a space makes an empty piece between the two separators.
        if (code.empty()) {
            continue;
        }
        const auto language = visitor_language(code);
        if (!language) {
            // One unknown code refuses the whole value; the codes read before it are dropped with
            // the local set.
            return Refusal{
                "\"" + std::string(code) + "\" is not one of " + visitor_language_codes(),
                "offering every language"};
        }
        named.insert(*language);
    }
    std::vector<std::string> codes;
    // Walks the table rather than the set, so the result has the table's order whatever order the
    // value used.
    for (const VisitorLanguageCode& each : kVisitorLanguages) {
        if (named.contains(each.language)) {
            codes.emplace_back(each.code);
        }
    }
    settings.languages = std::move(codes);
    return std::nullopt;
}

std::optional<Refusal> apply_ticket_code_page(const std::string& value, BuildKind /*kind*/,
                                              Settings& settings) {
    if (value.empty()) {
        settings.ticket_code_page.reset();
        return std::nullopt;
    }
    // The reader's own error text becomes the reason in the message.
    auto table = escpos::read_code_table(value);
    if (!table) {
        return Refusal{table.error(), "printing in ASCII"};
    }
    settings.ticket_code_page = table.value();
    return std::nullopt;
}

// The keys of [totem], one line each.
struct Key {
    std::string_view name;
    ApplyValue apply;
};
// A new key needs its row here: a name without one is reported as unknown, and key_names gives out
// these same rows in this order.
constexpr Key kKeys[] = {
    {"server_url", apply_server_url},
    {"printer", apply_printer},
    {"direct_printers", apply_direct_printers},
    {"kiosk", apply_kiosk},
    {"rotation", apply_rotation},
    {"output", apply_output},
    {"screen_hours", apply_screen_hours},
    {"languages", apply_languages},
    {"ticket_code_page", apply_ticket_code_page},
};

// Exact, case-sensitive match. The pointer is into the constant table and stays valid; null means
// an unknown key.
const Key* find_key(std::string_view name) {
    for (const Key& key : kKeys) {
        if (key.name == name) {
            return &key;
        }
    }
    return nullptr;
}

// A value written in quotes, as other settings files take them, loses them.
std::string without_quotes(std::string value) {
    // At least two characters, so that a lone quote is not taken for both ends. One matching pair
    // is removed: "\"\"" becomes empty, which puts the key back to its default, while mixed quotes
    // stay.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Where each key got its value so far ("FILE:LINE"), over every file read.
using GivenAt = std::map<std::string, std::string, std::less<>>;

// Reads one file's text on top of `settings`: each good key overrides what
// the files before gave; a bad one keeps it.
void read_text_into(std::string_view text, std::string_view file_name, BuildKind kind,
                    Settings& settings, GivenAt& given_at, std::vector<std::string>& problems) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would stand before the first line's [ or # and map_lines would not
    // recognise that line.
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    LineMap lines = map_lines(text, file_name);
    problems.insert(problems.end(), lines.problems.begin(), lines.problems.end());

    const std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
    GError* raw = nullptr;
    // Parses the blanked text, not the original. An error here gives up the whole file, before any
    // of its values has touched settings.
    g_key_file_load_from_data(file.get(), lines.accepted_text.data(), lines.accepted_text.size(),
                              G_KEY_FILE_NONE, &raw);
    if (const ErrorPtr error(raw); error) {
        problems.push_back(std::string(file_name) + ": " + error->message +
                           "; its settings are left out");
        return;
    }
    // Gives 0 for a key that is not in the map.
    const auto line_of = [&](const std::string& group, const std::string& key) {
        const auto found = lines.key_lines.find({group, key});
        return found == lines.key_lines.end() ? 0 : found->second;
    };
    const std::unique_ptr<gchar*, StrvFree> groups(g_key_file_get_groups(file.get(), nullptr));
    for (gchar** g = groups.get(); *g != nullptr; ++g) {
        const std::string group = *g;
        // The keys of an unknown group are not looked at, so the group costs one message however
        // many it holds.
        if (group != kGroup) {
            problems.push_back(std::string(file_name) + ":" +
                               std::to_string(lines.group_lines[group]) + ": unknown group [" +
                               group + "]; ignored");
            continue;
        }
        const std::unique_ptr<gchar*, StrvFree> keys(
            g_key_file_get_keys(file.get(), *g, nullptr, nullptr));
        // A key given twice is listed twice; its last value counts, once.
        std::set<std::string, std::less<>> done;
        for (gchar** k = keys.get(); *k != nullptr; ++k) {
            const std::string name = *k;
            // insert reports false for a name seen before, and the repeat is skipped so that it is
            // neither applied nor reported twice.
            if (!done.insert(name).second) {
                continue;
            }
            const std::string here =
                std::string(file_name) + ":" + std::to_string(line_of(group, name));
            const std::string at = here + ": ";
            const Key* key = find_key(name);
            if (key == nullptr) {
                problems.push_back(at + "unknown key \"" + name + "\" in [" + group + "]; ignored");
                continue;
            }
            // Looked up before the value is applied, so that a refusal can name the place whose
            // value stays.
            const auto earlier = given_at.find(name);
            // Words the outcome of a refusal: with an earlier entry "a.conf:3" it reads "keeping
            // a.conf:3's value", without one it is the key's own fallback text.
            const auto instead = [&](std::string_view otherwise) {
                return earlier == given_at.end() ? std::string(otherwise)
                                                 : "keeping " + earlier->second + "'s value";
            };
            GError* value_raw = nullptr;
            // GLib resolves the backslash escapes here; on a bad one it gives null and sets the
            // error, so value may be used only after the error check.
            const std::unique_ptr<gchar, GFree> value(
                g_key_file_get_string(file.get(), *g, *k, &value_raw));
            if (const ErrorPtr error(value_raw); error) {
                problems.push_back(at + name +
                                   ": the value cannot be read (a \\ other than \\s \\n \\t \\r "
                                   "\\\\); " +
                                   instead("using the default"));
                continue;
            }
            // Quotes come off after the escapes are resolved, so the apply functions see the bare
            // value.
            if (const auto refused = key->apply(without_quotes(value.get()), kind, settings)) {
                problems.push_back(at + name + ": " + refused->reason + "; " +
                                   instead(refused->otherwise));
                continue;
            }
            // Reached by accepted values only, so a later message cannot point at a refused one.
            // An empty value counts as given too.
            given_at.insert_or_assign(name, here);
        }
    }
}

// unique_ptr holds a pointer, so the descriptor sits in an int on the heap; it is closed through
// that int before the int is deleted.
struct FdClose {
    void operator()(const int* fd) const {
        ::close(*fd);
        delete fd;
    }
};
using Fd = std::unique_ptr<int, FdClose>;

// The text of one settings file, or why there is none ("" when a missing file is fine).
struct FileText {
    // Has three outcomes: a text (possibly empty), a problem, or neither when a file that may be
    // absent is absent.
    std::optional<std::string> text;
    std::string problem;
};

FileText read_file_text(const std::filesystem::path& path, bool must_exist) {
    const std::string name = path.string();
    // Not blocking on open: a FIFO must be refused, not waited on for a writer.
    const int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (raw < 0) {
        // Copied at once, since a later library call may change errno.
        const int why = errno;
        if (why == ENOENT && !must_exist) {
            return {};
        }
        return {std::nullopt, name + ": cannot be read: " + std::strerror(why)};
    }
    // From here on each return closes the descriptor.
    const Fd fd(new int(raw));
    struct stat about {};
    // Asks about the open descriptor, not the path, so the checks and the reading concern the same
    // file even if the path is replaced meanwhile.
    if (::fstat(*fd, &about) != 0) {
        return {std::nullopt, name + ": cannot be read: " + std::strerror(errno)};
    }
    if (S_ISDIR(about.st_mode)) {
        return {std::nullopt, name + ": a folder, not a settings file"};
    }
    if (!S_ISREG(about.st_mode)) {
        return {std::nullopt, name + ": not a regular file (a FIFO, socket or device)"};
    }
    // One byte more than the limit tells a file of exactly 65536 bytes, which is accepted, from a
    // larger one, which fills all 65537.
    std::string text(kMostBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        // read may return less than asked for, so the loop goes on until it gives 0 (end of file)
        // or the buffer is full.
        const ssize_t n = ::read(*fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {std::nullopt, name + ": cannot be read: " + std::strerror(errno)};
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got > kMostBytes) {
        return {std::nullopt, name + ": larger than 64 KiB, not a settings file"};
    }
    text.resize(got);
    return {std::move(text), {}};
}

// Far more drop-ins than any installation writes; a bound on a folder filled by mistake.
constexpr std::size_t kMostDropIns = 256;

// The drop-ins' paths in name order, or a problem with the folder.
std::vector<std::filesystem::path> drop_ins(const std::filesystem::path& folder,
                                            std::vector<std::string>& problems) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        // A missing folder is the normal case of no drop-ins and stays silent; other errors are
        // reported.
        if (error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
            problems.push_back(folder.string() + ": cannot be read: " + error.message() +
                               "; no drop-ins read");
        }
        return found;
    }
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Takes "10-printer.conf" but neither "10-printer.conf.bak" nor a hidden file.
        if (name.size() > 5 && name.ends_with(".conf") && !name.starts_with('.')) {
            found.push_back(entry.path());
        }
        // Tested inside the loop, so listing stops at the 257th match. None are kept, as the ones
        // found so far would be a chance selection.
        if (found.size() > kMostDropIns) {
            problems.push_back(folder.string() + ": more than " + std::to_string(kMostDropIns) +
                               " drop-ins; none read");
            return {};
        }
    }
    // The directory gives its entries in no set order, and the order decides which file overrides
    // which. It is text order: "20-b.conf" beats "10-a.conf", but "9-c.conf" comes after both.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

// Gives either a url or a why_not text, not both. The checks build on each other, so their order
// matters.
UrlCheck check_server_url(std::string_view text, BuildKind kind) {
    const auto refuse = [](std::string why) { return UrlCheck{std::nullopt, std::move(why)}; };
    // Refusing control characters first also keeps out a NUL, at which c_str() below would appear
    // to end.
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
    // Has to precede the loopback test, which makes a string_view of host and must not be given
    // null.
    if ((scheme == "https" || scheme == "http") && (host == nullptr || *host == '\0')) {
        return refuse("the URL has no host");
    }
    if (g_uri_get_userinfo(uri.get()) != nullptr || g_uri_get_query(uri.get()) != nullptr ||
        g_uri_get_fragment(uri.get()) != nullptr) {
        return refuse("the URL must hold no credentials, query or fragment");
    }
    if (scheme == "http") {
        // A release build refuses http even towards this machine; the loopback exception below is
        // for the other kinds.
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
    // Empty, as no file came before; a refused value is therefore reported with its fallback text.
    GivenAt given_at;
    read_text_into(text, file_name, kind, reading.settings, given_at, reading.problems);
    return reading;
}

std::filesystem::path drop_in_folder(const std::filesystem::path& file) {
    std::filesystem::path folder = file;
    // += extends the name itself, where /= would add a level: "kiosk.conf" becomes "kiosk.conf.d".
    folder += ".d";
    return folder;
}

SettingsReading read_settings(const std::filesystem::path& file, bool must_exist, BuildKind kind) {
    SettingsReading reading;
    // One record for the main file and the drop-ins, so a message about a drop-in can cite the
    // main file's line.
    GivenAt given_at;
    const auto read_one = [&](const std::filesystem::path& path, bool needed,
                              std::string_view otherwise) {
        const FileText read = read_file_text(path, needed);
        if (!read.problem.empty()) {
            reading.problems.push_back(read.problem + "; " + std::string(otherwise));
            // The same text goes into both lists; read_settings_file recognises a whole-file
            // problem by comparing them.
            reading.unread_files.push_back(reading.problems.back());
        }
        if (read.text) {
            read_text_into(*read.text, path.string(), kind, reading.settings, given_at,
                           reading.problems);
        }
    };
    // Read first so that the drop-ins override it. They are read even when this file is missing or
    // refused.
    read_one(file, must_exist, "starting with the defaults");
    for (const auto& path : drop_ins(drop_in_folder(file), reading.problems)) {
        // The folder has just listed this file, so its absence now is a problem worth reporting.
        read_one(path, true, "its settings are left out");
    }
    return reading;
}

Settings read_settings_file(const std::filesystem::path& file, bool must_exist, BuildKind kind,
                            const LogSink& log) {
    SettingsReading reading = read_settings(file, must_exist, kind);
    for (const std::string& problem : reading.problems) {
        const bool whole_file = std::find(reading.unread_files.begin(), reading.unread_files.end(),
                                          problem) != reading.unread_files.end();
        // A file that could not be read is logged as an error, a single bad line or value as a
        // warning.
        log.write(whole_file ? LogLevel::error : LogLevel::warning, "[settings] " + problem);
    }
    return std::move(reading.settings);
}

std::vector<std::string_view> key_names() {
    std::vector<std::string_view> names;
    names.reserve(std::size(kKeys));
    for (const Key& key : kKeys) {
        // The views point into the constant table, so they outlive the vector.
        names.push_back(key.name);
    }
    return names;
}

std::string screen_hours_text(const ScreenHours& hours) {
    // Pads both parts to two digits: 425 gives "07:05". A closing time of 1440 comes out as
    // "24:00", which minutes_of reads back.
    const auto clock = [](int minutes) {
        const std::string hh = std::to_string(minutes / 60);
        const std::string mm = std::to_string(minutes % 60);
        return (hh.size() < 2 ? "0" + hh : hh) + ":" + (mm.size() < 2 ? "0" + mm : mm);
    };
    return clock(hours.opens) + "-" + clock(hours.closes);
}

}  // namespace turnora::settings
