/*
 * Runs the kiosk from command line to exit status: it parses the options, reads the settings,
 * checks the display and the web runtime, builds the page view and its window, then blocks in the
 * GTK main loop until the window closes. Calls from the page arrive in run_call and are answered
 * on the spot or through a command queue. The order of the locals in start() matters, because the
 * view's callbacks hold references to objects declared before it. Tear-down drops the signal
 * sources, then the window, and only then deals with a command still running.
 */
#include "lib/start.h"

#include <glib-unix.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/commands.h"
#include "common/app_handle.h"
#include "common/log.h"
#include "common/system_log.h"
#include "lib/app_config.h"
#include "lib/kiosk_health.h"
#include "lib/liveness.h"
#include "lib/main_window.h"
#include "lib/native_services.h"
#include "lib/page_files.h"
#include "lib/start_options.h"
#include "settings/settings.h"
#include "shell/command_queue.h"
#include "shell/graphics_device.h"
#include "shell/kiosk_view.h"
#include "shell/run_key.h"

namespace turnora {

namespace {

// Both exit statuses are also named in the help text in start_options.cpp, so a change here has to
// be made there too.
constexpr int kStartFailed = 101;
constexpr int kWrongUsage = 2;

#if TURNORA_DEVELOPMENT_BUILD
constexpr settings::BuildKind kBuildKind = settings::BuildKind::development;
#else
constexpr settings::BuildKind kBuildKind = settings::BuildKind::release;
#endif

constexpr const char* kRuntimeMissingText =
    "Não foi possível abrir o Turnora Totem: o ambiente de execução da visualização web "
    "(WebKitGTK 4.1) não foi encontrado ou não pode ser usado.\n\n"
    "Instale-o (pacote libwebkit2gtk-4.1-0). Se ele já estiver instalado, pode ter sido "
    "instalado apenas para outra conta de usuário.";

int start_failed(const LogSink& log, std::string_view why) {
    log.error("[host] start-up failed: " + std::string(why));
    return kStartFailed;
}

void show_runtime_missing_dialog() {
    // GTK must already be initialised. gtk_dialog_run spins its own loop until the dialog is
    // closed, so this works both before gtk_main and after it has returned.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", kRuntimeMissingText);
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(kAppConfig.product_name).c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

// WebKit runs pages in helper processes installed beside its library; without
// them no page can ever show.
bool web_runtime_installed() {
    const std::filesystem::path helpers = TURNORA_WEBKIT_HELPER_DIR;
    for (const char* name : {"WebKitWebProcess", "WebKitNetworkProcess"}) {
        // With X_OK, a helper that exists but that this account may not execute counts as missing,
        // a case the dialog text also covers.
        if (::access((helpers / name).c_str(), X_OK) != 0) {
            return false;
        }
    }
    return true;
}

// Runs `task` on the thread of the default main context (the window's).
void post_to_main(std::function<void()> task) {
    // The task moves to the heap because the caller's copy may be gone before it runs. GLib calls
    // the last function once the source is finished with, so the task is freed exactly once. A
    // caller that already owns the main context gets the task run at once, before this returns.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool write_out(std::FILE* stream, const std::string& text) {
    // fwrite may only fill the stream's buffer; the flush is what brings out an error such as a
    // full disk.
    std::fwrite(text.data(), 1, text.size(), stream);
    return std::fflush(stream) == 0;
}

}  // namespace

int start(int argc, char** argv) {
    // Skips the program name; with an argc of 0 both ends of the range are argv and the list is
    // empty.
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto options = parse_start_options(args);
    if (!options) {
        write_out(stderr, std::string(kAppConfig.package_name) + ": " + options.error() + "\n\n" +
                              start_usage());
        return kWrongUsage;
    }
    if (options.value().show_help) {
        return write_out(stdout, start_usage()) ? 0 : 1;
    }
    if (options.value().show_version) {
        return write_out(stdout, std::string(kAppConfig.package_name) + " " +
                                     std::string(kAppConfig.version) + "\n")
                   ? 0
                   : 1;
    }
    const std::string identifier(kAppConfig.package_name);
    const LogSink log = system_log(identifier);
    route_glib_messages(identifier);
    const settings::Settings installed =
        settings::read_settings_file(options.value().config_file.value_or(TURNORA_SETTINGS_FILE),
                                     options.value().config_file.has_value(), kBuildKind, log);
    // Either source can turn kiosk mode on, and neither can turn off what the other asked for.
    const bool kiosk = options.value().kiosk || installed.kiosk;
    // Done before GTK starts and before any web view exists, since WebKit takes these variables
    // from the environment of the process.
    if (!options.value().automation) {
        // An inherited inspector server would let anyone on that port run script in the page.
        g_unsetenv("WEBKIT_INSPECTOR_SERVER");
        g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    }
    // GTK is shown the program name alone, so its own option parser never meets the host's
    // arguments, which were parsed above.
    int gtk_argc = 1;
    char* gtk_argv_storage[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    char** gtk_argv = gtk_argv_storage;
    // Unlike gtk_init, this returns when there is no display, which leaves room to log the reason
    // and exit with 101.
    if (gtk_init_check(&gtk_argc, &gtk_argv) == FALSE) {
        return start_failed(log, "cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)");
    }
    g_set_prgname(std::string(kAppConfig.package_name).c_str());
    g_set_application_name(std::string(kAppConfig.product_name).c_str());
    if (!web_runtime_installed()) {
        show_runtime_missing_dialog();
        return start_failed(log, "the web-view runtime (WebKitGTK 4.1) is not installed");
    }
    auto run_key = shell::make_run_key();
    if (!run_key) {
        return start_failed(log, run_key.error());
    }

    const KioskHealth kiosk_health = start_kiosk_health(log);
    // The command thread may outlive this routine at exit (a print under way),
    // so the services it calls are shared with it.
    auto native = std::make_shared<NativeServices>(
        log, AppHandle::discover(),
        NativeServiceOptions{.direct_printers = installed.direct_printers.value_or(""),
                             .ticket_code_page = installed.ticket_code_page},
        kiosk_health.monitor);
    shell::CommandQueue commands(post_to_main);
    // Runs one call from the page. An unknown name (null command) is still dispatched here, so the
    // page gets its answer from the same place as for known ones. The reference to the queue holds
    // because the view that keeps this callable is declared later and so is destroyed first.
    auto run_call = [&commands, native](shell::PageCall call, shell::PageAnswer answer) {
        const bridge::Command* command = bridge::find_command(call.command);
        if (command == nullptr || command->turn == bridge::Turn::at_once) {
            answer(bridge::dispatch(call.command, call.args, native->services()));
            return;
        }
        // The closure owns the call and a share of the services, so both stay valid however long
        // the command takes after this function has returned.
        commands.submit(
            [native, call = std::move(call)] {
                return bridge::dispatch(call.command, call.args, native->services());
            },
            std::move(answer));
    };

    const PageFiles files = page_files();
    const bool gpu_compositing = shell::has_render_node();
    shell::KioskViewSettings settings{
        .folders = shell::web_data_folders(options.value().data_dir, g_get_user_data_dir(),
                                           g_get_user_cache_dir()),
        .run_key = std::move(run_key).value(),
        .automation = options.value().automation,
        .application_name = std::string(kAppConfig.package_name),
        .version_major = kAppConfig.version_major,
        .version_minor = kAppConfig.version_minor,
        .version_micro = kAppConfig.version_micro,
        .load_beacon = options.value().bench_beacon,
        .page_settings = {.server_url = installed.server_url,
                          .printer = installed.printer,
                          .languages = installed.languages,
                          .screen_hours = installed.screen_hours
                                              ? std::optional(shell::PageSettings::Hours{
                                                    installed.screen_hours->opens,
                                                    installed.screen_hours->closes})
                                              : std::nullopt},
        .hide_pointer = kiosk,
        .gpu_compositing = gpu_compositing,
    };
    bool runtime_unusable = false;
    // View and window need each other: the window is built around view.widget(), while the view's
    // callbacks close the window. The empty pointer is therefore declared first, captured by
    // reference and filled in once the view exists.
    std::unique_ptr<MainWindow> window;
    Liveness liveness(kiosk_health.monitor, ServiceManager::from_environment(), log);
    shell::KioskView view(settings, &files, run_call, log,
                          {.close_requested = [&window] { window->close(); },
                           .runtime_unusable =
                               [&runtime_unusable, &window] {
                                   runtime_unusable = true;
                                   window->close();
                               },
                           .page_loaded = [&liveness] { liveness.page_loaded(); }});
    window = std::make_unique<MainWindow>(kAppConfig.main_window,
                                          kiosk ? WindowMode::kiosk : WindowMode::desktop,
                                          view.widget(), log, [] { gtk_main_quit(); });
    // The system ending the session (SIGTERM, SIGHUP) or Ctrl+C closes the
    // window like its close button does.
    std::vector<guint> signal_sources;
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        // The source stays installed after a signal, so a second SIGTERM calls close() again. It
        // holds a bare pointer to the window, which it does not keep alive.
        signal_sources.push_back(g_unix_signal_add(
            signal_number,
            [](gpointer data) -> gboolean {
                static_cast<MainWindow*>(data)->close();
                return G_SOURCE_CONTINUE;
            },
            window.get()));
    }
    log("[host] " + identifier + " " + std::string(kAppConfig.version) + " starting" +
        (kiosk ? " in kiosk mode" : "") +
        "; central server: " + installed.server_url.value_or("the page's own address"));
    if (!gpu_compositing) {
        log("[host] no graphics processor (no render node in /dev/dri): the page is painted "
            "without compositing");
    }
    // Start the web processes and the load first: they then overlap with
    // mapping the window.
    view.load_page();
    window->show();
    gtk_main();
    // The last screen shown stays in the record for support staff.
    kiosk_health.monitor->flush();
    // The sources must go before the window, or a signal handled by a later loop, such as the
    // dialog's below, would call close() on a destroyed object.
    for (const guint source : signal_sources) {
        g_source_remove(source);
    }
    window.reset();

    int status = 0;
    if (runtime_unusable) {
        show_runtime_missing_dialog();
        status = start_failed(log, "the web-view runtime (WebKitGTK 4.1) is not usable");
    }
    if (commands.stop() == shell::CommandQueue::Stopped::left_running) {
        // A command (a slow printer, a child process) is still running: leave
        // without waiting for it and without running exit handlers under it.
        log.warning("[host] window closed while a command was under way; not waiting for it");
        // _exit does not flush the C streams, so buffered output would be lost without this.
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}

}  // namespace turnora
