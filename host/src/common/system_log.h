#pragma once

#include <string>
#include <string_view>

#include "common/log.h"

namespace turnora {

// The syslog priority (as in <syslog.h>) the journal gives a line of `level`:
// 3 error, 4 warning, 6 info, 7 debug.
int journal_priority(LogLevel level);

// Where a program's diagnostic lines go. Started by systemd with its standard
// error connected to the journal, each line becomes one journal entry with its
// level as PRIORITY and `identifier` as SYSLOG_IDENTIFIER; otherwise the lines
// go to standard error as stderr_log() writes them. Safe to call from any
// thread.
LogSink system_log(std::string identifier);

// The same choice for GLib's own messages (GTK, WebKit): in the journal they
// carry `identifier` too. Call once, early in main.
void route_glib_messages(const std::string& identifier);

}  // namespace turnora
