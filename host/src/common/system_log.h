#pragma once

#include <string>
#include <string_view>

#include "common/log.h"

namespace turnora {

// Syslog priorities (as in <syslog.h>) of the host's diagnostic lines.
enum class LinePriority { error = 3, warning = 4, info = 6 };

// How grave one diagnostic line is, read from the words the host's lines use:
// failures ("Erro ao …", "… falhou", "failed", "cannot …") are errors, a
// fallback taken or a setting ignored is a warning, anything else is info.
LinePriority line_priority(std::string_view line);

// Where a program's diagnostic lines go. Started by systemd with its standard
// error connected to the journal, each line becomes one journal entry with its
// priority and `identifier` (SYSLOG_IDENTIFIER); otherwise the lines go to
// standard error as stderr_log() writes them. Safe to call from any thread.
LogSink system_log(std::string identifier);

// The same choice for GLib's own messages (GTK, WebKit): in the journal they
// carry `identifier` too. Call once, early in main.
void route_glib_messages(const std::string& identifier);

}  // namespace turnora
