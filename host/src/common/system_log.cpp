/*
 * Sends diagnostic lines to the systemd journal when standard error is connected to it, and to
 * plain standard error otherwise. That choice is made once, when a sink is created or GLib's
 * messages are routed, not for each line. A journal sink turns a line into three fields for GLib's
 * journald writer. GLib's own messages take a separate path, through a writer function that adds
 * the identifier and then calls GLib's default writer.
 */
#include "common/system_log.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <mutex>

namespace turnora {

namespace {

// An error becomes CRITICAL because GLib treats its own ERROR level as fatal.
GLogLevelFlags glib_level(LogLevel level) {
    switch (level) {
        case LogLevel::error:
            return G_LOG_LEVEL_CRITICAL;
        case LogLevel::warning:
            return G_LOG_LEVEL_WARNING;
        case LogLevel::info:
            return G_LOG_LEVEL_INFO;
        case LogLevel::debug:
            return G_LOG_LEVEL_DEBUG;
    }
    return G_LOG_LEVEL_INFO;
}

bool stderr_is_journal() {
    return g_log_writer_is_journald(STDERR_FILENO) != FALSE;
}

}  // namespace

int journal_priority(LogLevel level) {
    switch (level) {
        case LogLevel::error:
            return 3;
        case LogLevel::warning:
            return 4;
        case LogLevel::info:
            return 6;
        case LogLevel::debug:
            return 7;
    }
    return 6;
}

LogSink system_log(std::string identifier) {
    if (!stderr_is_journal()) {
        return stderr_log();
    }
    // GLib's journal writer keeps one socket for the process; one line at a time.
    auto lock = std::make_shared<std::mutex>();
    auto fallback = stderr_log();
    // A std::function must be copyable and a mutex is not, so the lock is held by shared pointer
    // and all copies of this sink use the same one.
    return [identifier = std::move(identifier), lock, fallback](LogLevel level,
                                                                std::string_view line) {
        // The fields hold bare pointers, and length -1 makes GLib read up to a NUL. A string_view
        // need not end in one, hence the copy, which must live until the write returns.
        const std::string message(line);
        const std::string priority_text = std::to_string(journal_priority(level));
        const GLogField fields[] = {
            {"MESSAGE", message.c_str(), -1},
            {"PRIORITY", priority_text.c_str(), -1},
            {"SYSLOG_IDENTIFIER", identifier.c_str(), -1},
        };
        GLogWriterOutput written = G_LOG_WRITER_UNHANDLED;
        {
            const std::lock_guard<std::mutex> guard(*lock);
            written =
                g_log_writer_journald(glib_level(level), fields, G_N_ELEMENTS(fields), nullptr);
        }
        if (written != G_LOG_WRITER_HANDLED) {
            fallback.write(level, line);  // the journal went away: standard error still reaches it
        }
    };
}

void route_glib_messages(const std::string& identifier) {
    if (!stderr_is_journal()) {
        return;
    }
    // GLib keeps the writer, and so the identifier, for the rest of the process.
    g_log_set_writer_func(
        [](GLogLevelFlags level, const GLogField* fields, gsize n_fields,
           gpointer data) -> GLogWriterOutput {
            const auto* kept_identifier = static_cast<const std::string*>(data);
            constexpr gsize kMostFields = 32;
            // The extra slot is kept for the identifier, so adding it after 32 copied fields still
            // stays within the array.
            std::array<GLogField, kMostFields + 1> with_identifier{};
            gsize n = 0;
            bool has_identifier = false;
            for (; n < n_fields && n < kMostFields; ++n) {
                with_identifier[n] = fields[n];
                has_identifier =
                    has_identifier || std::string_view(fields[n].key) == "SYSLOG_IDENTIFIER";
            }
            if (!has_identifier) {
                // A message that already carries a SYSLOG_IDENTIFIER among the copied fields keeps
                // its own.
                with_identifier[n++] = {"SYSLOG_IDENTIFIER", kept_identifier->c_str(), -1};
            }
            return g_log_writer_default(level, with_identifier.data(), n, nullptr);
        },
        new std::string(identifier), [](gpointer data) { delete static_cast<std::string*>(data); });
}

}  // namespace turnora
