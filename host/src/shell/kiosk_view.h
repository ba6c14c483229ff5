#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/log.h"
#include "shell/gobject_ptr.h"
#include "shell/page_bridge.h"
#include "shell/page_scheme.h"
#include "shell/page_settings.h"
#include "shell/reload_backoff.h"
#include "shell/web_data_folders.h"
#include "shell/webkit_compat.h"

namespace turnora::shell {

struct KioskViewSettings {
    WebDataFolders folders;
    std::string run_key;
    // Accept WebDriver sessions (only when started for automation).
    bool automation = false;
    // Reported to a WebDriver session.
    std::string application_name;
    int version_major = 0;
    int version_minor = 0;
    int version_micro = 0;
    // Benchmarks only: a loopback address the page fetches once it has loaded.
    std::optional<std::string> load_beacon;
    // What the installation's settings tell the page, before its scripts run.
    PageSettings page_settings;
    // Kiosk mode: the page never shows a pointer (the screen is touched).
    bool hide_pointer = false;
    // Let the engine composite the page on a graphics processor; off where
    // there is none (see has_render_node).
    bool gpu_compositing = true;
};

struct KioskViewEvents {
    // The view asked to be closed (a WebDriver session ended).
    std::function<void()> close_requested;
    // The web process keeps ending before the page ever loaded: the web-view
    // runtime is missing or unusable.
    std::function<void()> runtime_unusable;
    // The page has loaded (the first time, and again after a reload).
    std::function<void()> page_loaded;
};

// The web view of the kiosk with everything around it: its context and data
// folders, the page scheme, the bridge, the navigation lock-down, the
// web-process watchdog and, when asked for, automation.
class KioskView {
  public:
    // `files` must outlive the view.
    KioskView(const KioskViewSettings& settings, const PageFileServer* files, PageCallHandler calls,
              LogSink log, KioskViewEvents events);
    KioskView(const KioskView&) = delete;
    KioskView& operator=(const KioskView&) = delete;
    ~KioskView();

    // The view, to be placed in a window (which then holds it).
    GtkWidget* widget() const { return GTK_WIDGET(view_); }

    // Opens the page (turnora://totem.localhost/index.html).
    void load_page();

  private:
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                    WebKitHitTestResult* hit, gpointer self);
    static void on_zoom_changed(WebKitWebView* view, GParamSpec* spec, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self);
    static void on_close(WebKitWebView* view, gpointer self);
    static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                      gpointer self);
    static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer self);
    static gboolean on_reload_due(gpointer self);

    KioskViewSettings settings_;
    LogSink log_;
    KioskViewEvents events_;
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitUserContentManager> content_;
    std::unique_ptr<PageBridge> bridge_;
    WebKitWebView* view_ = nullptr;  // held by a reference of our own
    ReloadBackoff backoff_;
    guint reload_source_ = 0;
    bool page_ever_loaded_ = false;
    int ends_before_first_load_ = 0;
};

}  // namespace turnora::shell
