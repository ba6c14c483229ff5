#pragma once

#include <string>
#include <string_view>

namespace turnora::ticket {

// Lower and upper case of UTF-8 `text` by the full Unicode case mapping
// ("ß" upper-cases to "SS", a capital sigma at the end of a word lower-cases
// to the final sigma). Ill-formed sequences become U+FFFD first; NUL
// characters are kept in place. The same on every platform: the mappings are
// GLib's (g_utf8_strup and g_utf8_strdown outside Turkic and Lithuanian
// locales), compiled in as tables (host/tools/unicode_case_gen).
std::string to_lower_full(std::string_view text);
std::string to_upper_full(std::string_view text);

// The GLib release (major, minor) whose Unicode version the compiled-in
// tables follow. A GLib with a newer Unicode maps the code points that
// version added or changed otherwise; the kiosk keeps these tables.
struct CaseTablesSource {
    unsigned glib_major;
    unsigned glib_minor;
};
CaseTablesSource case_tables_source();

}  // namespace turnora::ticket
