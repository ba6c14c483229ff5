/*
 * Starts the kiosk's health record. start_kiosk_health finds the state folder, creates it and
 * takes the lock, in that order; the first step that fails logs a warning and leaves record_path
 * empty. The monitor starts either way and gets its clock, timer, writer and log as effects, so
 * the file is written only by a process that got the lock.
 */
#include "lib/kiosk_health.h"

#include <glib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

#include "lib/app_config.h"

namespace turnora {
namespace {

// Runs `task` on the default main context (the window's) after `delay`;
// callable from any thread.
void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> task) {
    GSource* source = g_timeout_source_new(static_cast<guint>(delay.count()));
    // The source owns a heap copy of the task and deletes it through the last function when the
    // source is destroyed, whether or not the task ran.
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, nullptr);
    // The context holds its own reference once the source is attached, so this one can go.
    g_source_unref(source);
}

health::Now now() {
    const auto at = std::chrono::system_clock::now();
    return {at, health::local_day(at)};
}

}  // namespace

KioskHealth start_kiosk_health(const LogSink& log) {
    KioskHealth kiosk;
    std::optional<std::filesystem::path> record_path;
    const auto folder = health::state_folder_from_environment();
    if (!folder) {
        log.warning(
            "[health] no state folder (neither XDG_STATE_HOME nor HOME is an absolute path); "
            "no health record is written");
    } else if (const Status made = health::make_folder(*folder); !made) {
        log.warning("[health] " + made.error() + "; no health record is written");
    } else if (auto lock = health::KioskLock::acquire(*folder / health::kLockFileName); !lock) {
        log.warning("[health] " + lock.error() + "; this kiosk writes no health record");
    } else {
        // The lock lasts as long as the caller keeps the result. The path is set only here, once
        // the lock is held.
        kiosk.lock = std::move(lock).value();
        record_path = *folder / health::kHealthFileName;
    }

    health::HealthRecord initial;
    initial.version = std::string(kAppConfig.version);
    initial.pid = ::getpid();
    initial.started_at = now().at;
    initial.alive_at = initial.started_at;
    health::HealthMonitor::Effects effects{
        .now = now,
        .schedule = run_on_main_after,
        .write =
            [record_path](const std::string& text) {
                // Without a path the monitor is told that the write succeeded, though nothing is
                // written.
                return record_path ? health::write_file_atomically(*record_path, text)
                                   : ok_status();
            },
        .log = log,
    };
    kiosk.monitor = health::HealthMonitor::start(std::move(initial), std::move(effects));
    return kiosk;
}

}  // namespace turnora
