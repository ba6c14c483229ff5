/*
 * Builds the WebKitGTK view that shows the kiosk's one page and keeps it running. The constructor
 * prepares the context, the page's scheme, the bridge and the injected scripts before it creates
 * the view, and load_page() then starts the page. From there WebKit's signals drive the static
 * handlers, which get the KioskView as their user data: they refuse foreign navigation, hold the
 * zoom, note the first load and reload after the web process ends. The reload timer, the
 * first-load flag and the count of early ends link those handlers.
 */
#include "shell/kiosk_view.h"

#include <memory>
#include <string>
#include <utility>

#include "common/json.h"
#include "shell/navigation_policy.h"
#include "shell/page_origin.h"

namespace turnora::shell {

namespace {

// After this many ends of the web process before the page ever loaded, the
// web-view runtime is taken to be unusable.
constexpr int kEndsBeforeGivingUp = 3;

// Scheme and host of `uri`, without path or query (which may carry secrets).
std::string origin_of(std::string_view uri) {
    const auto authority = uri.find("//");
    if (authority == std::string_view::npos) {
        return std::string(uri.substr(0, uri.find(':')));
    }
    return std::string(uri.substr(0, uri.find_first_of("/?#", authority + 2)));
}

const char* termination_reason(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "terminated";
    }
    // Reached for a reason the switch doesn't name, so the log line still has a word to show.
    return "ended";
}

std::string load_beacon_script(const std::string& address) {
    // Dumping the address as JSON puts it in quotes and escapes quotes and backslashes inside it,
    // so it stays one string literal in the script.
    const std::string quoted = Json(address).dump();
    // The answer is never read, hence no-cors, and a failed request is swallowed so that an
    // unreachable address doesn't disturb the page.
    return "addEventListener(\"load\", () => { fetch(" + quoted +
           ", { mode: \"no-cors\", cache: \"no-store\" }).catch(() => {}); }, { once: true });";
}

struct MemoryPressureSettingsFree {
    void operator()(WebKitMemoryPressureSettings* settings) const {
        webkit_memory_pressure_settings_free(settings);
    }
};
using MemoryPressureSettingsPtr =
    std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsFree>;

// How much a helper process may hold before WebKit makes it give memory back:
// above `conservative` of `limit_mib` it drops what it can rebuild (decoded
// pictures, caches), above `strict` everything it can; above `kill` (0: never)
// the process is ended. A kiosk runs its one page for weeks, so these bound
// its growth; at rest the processes stay far below them.
MemoryPressureSettingsPtr memory_pressure(unsigned limit_mib, double conservative, double strict,
                                          double kill) {
    // The thresholds are fractions of the limit: 256 with 0.25, 0.5 and 1.5 puts them at 64, 128
    // and 384 MiB, while 128 with 0.25, 0.5 and 0 gives 32 and 64 MiB and no kill. A kill fraction
    // above 1 lets the process pass its limit before it is ended.
    MemoryPressureSettingsPtr settings(webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_memory_limit(settings.get(), limit_mib);
    webkit_memory_pressure_settings_set_conservative_threshold(settings.get(), conservative);
    webkit_memory_pressure_settings_set_strict_threshold(settings.get(), strict);
    webkit_memory_pressure_settings_set_kill_threshold(settings.get(), kill);
    return settings;
}

// Runs `source` in the top frame before any script of the page.
void add_top_frame_script(WebKitUserContentManager* content, const std::string& source) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    // The content manager keeps its own reference to the script, so ours is given up here.
    webkit_user_script_unref(script);
}

// The order matters: the network process's limits apply only to processes started after they are
// set, so they come before the data manager is made.
GObjectPtr<WebKitWebContext> make_context(const WebDataFolders& folders) {
    const std::string data = folders.data.string();
    const std::string cache = folders.cache.string();
    // The network process is never ended for its size: it only fetches the
    // unit's data and keeps Web Storage.
    webkit_website_data_manager_set_memory_pressure_settings(
        memory_pressure(128, 0.25, 0.5, 0.0).get());
    WebKitWebsiteDataManager* storage = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    // A web process beyond 384 MiB has run away: ending it reloads the page
    // (on_web_process_terminated), which is better than a kiosk that swaps.
    const auto page_memory = memory_pressure(256, 0.25, 0.5, 1.5);
    // The data manager and the memory settings can only be given while the context is being
    // constructed, so both are passed as properties rather than set afterwards.
    auto context = adopt(
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", storage,
                                        "memory-pressure-settings", page_memory.get(), nullptr)));
    g_object_unref(storage);
    // Has to come before the context starts its first web process; the sandbox can't be switched
    // on later.
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    // One page that never navigates, whose files come from memory: no
    // back-forward cache and the smallest memory cache.
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

}  // namespace

// Nothing is loaded here. The scheme, the bridge and the scripts must be in place before
// load_page(), because the page's address is served through the scheme and the scripts run at
// document start.
KioskView::KioskView(const KioskViewSettings& settings, const PageFileServer* files,
                     PageCallHandler calls, LogSink log, KioskViewEvents events)
    : settings_(settings),
      log_(std::move(log)),
      events_(std::move(events)),
      context_(make_context(settings.folders)),
      content_(adopt(webkit_user_content_manager_new())) {
    register_page_scheme(context_.get(), files);
    bridge_ =
        std::make_unique<PageBridge>(content_.get(), settings_.run_key, std::move(calls), log_);
    add_top_frame_script(content_.get(), page_settings_script(settings_.page_settings));
    if (settings_.hide_pointer) {
        // An !important rule at user level outranks even the page's own !important rules, so no
        // style of the page can bring the pointer back.
        WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
            "html, html * { cursor: none !important; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(content_.get(), sheet);
        webkit_user_style_sheet_unref(sheet);
    }
    if (settings_.load_beacon) {
        add_top_frame_script(content_.get(), load_beacon_script(*settings_.load_beacon));
    }
    if (settings_.automation) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        // The session object doesn't exist until a WebDriver client connects, so its own set-up
        // waits for this signal.
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started),
                         this);
    }

    auto web_settings = adopt(WEBKIT_SETTINGS(g_object_new(
        WEBKIT_TYPE_SETTINGS, "enable-javascript", TRUE, "enable-developer-extras", FALSE,
        "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, "enable-page-cache", FALSE, nullptr)));
    if (!settings_.gpu_compositing) {
        webkit_settings_set_hardware_acceleration_policy(web_settings.get(),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    // A new widget starts with a floating reference; sinking it makes this object an owner, so the
    // view outlives its removal from a container until the destructor releases it.
    view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                     content_.get(), "settings", web_settings.get(), "is-controlled-by-automation",
                     settings_.automation ? TRUE : FALSE, nullptr)));

    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
    g_signal_connect(view_, "notify::zoom-level", G_CALLBACK(on_zoom_changed), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    if (settings_.automation) {
        // Only a WebDriver session closes the view; the page's window.close() is
        // otherwise left without effect.
        g_signal_connect(view_, "close", G_CALLBACK(on_close), this);
    }
}

KioskView::~KioskView() {
    // A reload still pending would call on_reload_due with a pointer to a destroyed object.
    if (reload_source_ != 0) {
        g_source_remove(reload_source_);
    }
    // A container may hold its own reference and keep the view alive after this, so its handlers
    // must no longer reach `this`.
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(context_.get(), this);
    bridge_.reset();
    g_object_unref(view_);
}

void KioskView::load_page() {
    webkit_web_view_load_uri(view_, std::string(kPageUrl).c_str());
}

// Returning FALSE leaves the decision to WebKit, and TRUE says it has been made here, so ignore()
// goes before each TRUE. A navigation action is judged as main_frame whichever frame it comes
// from; subframes are told apart only when the response arrives.
gboolean KioskView::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
    auto* kiosk = static_cast<KioskView*>(self);
    std::string uri;
    LoadTarget target = LoadTarget::main_frame;
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            break;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            target = LoadTarget::new_window;
            break;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            uri = webkit_uri_response_get_uri(
                webkit_response_policy_decision_get_response(response_decision));
            target = webkit_response_policy_decision_is_main_frame_main_resource(response_decision)
                         ? LoadTarget::main_frame
                         : LoadTarget::subframe;
            break;
        }
        // A kind of decision not handled above is refused, so a new one can't open anything by
        // default.
        default:
            webkit_policy_decision_ignore(decision);
            return TRUE;
    }
    if (navigation_allowed(uri, target)) {
        return FALSE;  // WebKit's own handling
    }
    kiosk->log_.warning("[host] refused to open " + origin_of(uri) + " in the kiosk");
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean KioskView::on_context_menu(WebKitWebView* /*view*/, WebKitContextMenu* /*menu*/,
                                    GdkEvent* /*event*/, WebKitHitTestResult* /*hit*/,
                                    gpointer /*self*/) {
    // TRUE tells WebKit the event is dealt with, which keeps the menu from appearing.
    return TRUE;
}

void KioskView::on_zoom_changed(WebKitWebView* view, GParamSpec* /*spec*/, gpointer /*self*/) {
    // Setting the level raises the same signal again: 1.5 is put back to 1.0, and the nested call
    // then finds 1.0 and stops. Without the comparison it could go round forever.
    if (webkit_web_view_get_zoom_level(view) != 1.0) {
        webkit_web_view_set_zoom_level(view, 1.0);
    }
}

void KioskView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* kiosk = static_cast<KioskView*>(self);
    if (event == WEBKIT_LOAD_FINISHED) {
        const char* uri = webkit_web_view_get_uri(view);
        if (uri != nullptr && is_page_origin_uri(uri)) {
            // Stays set through later reloads, so from here on an ended web process leads to a
            // reload and no longer counts towards giving up. page_loaded is called again after
            // each reload that finishes.
            kiosk->page_ever_loaded_ = true;
            if (kiosk->events_.page_loaded) {
                kiosk->events_.page_loaded();
            }
        }
    }
}

void KioskView::on_web_process_terminated(WebKitWebView* /*view*/,
                                          WebKitWebProcessTerminationReason reason, gpointer self) {
    auto* kiosk = static_cast<KioskView*>(self);
    // The count rises only while the page has never loaded, as && skips the increment afterwards.
    // The first and second early ends fall through to a reload; the third reports the runtime as
    // unusable and schedules nothing.
    if (!kiosk->page_ever_loaded_ && ++kiosk->ends_before_first_load_ >= kEndsBeforeGivingUp) {
        kiosk->log_.error(std::string("[host] web process ended (") + termination_reason(reason) +
                          ") before the page ever loaded");
        if (kiosk->events_.runtime_unusable) {
            kiosk->events_.runtime_unusable();
        }
        return;
    }
    const auto delay = kiosk->backoff_.next_delay(ReloadBackoff::Clock::now());
    std::string line = std::string("[host] web process ended (") + termination_reason(reason) +
                       "), reloading the page";
    // The delay is in milliseconds and is logged in whole seconds, so 5000 reads "in 5 s". A delay
    // of 0 is left out of the line, yet the reload still goes through the main loop.
    if (delay.count() > 0) {
        line += " in " + std::to_string(delay.count() / 1000) + " s";
    }
    kiosk->log_.error(line);
    // A newer end replaces a reload still waiting, so at most one timer exists and reload_source_
    // names it.
    if (kiosk->reload_source_ != 0) {
        g_source_remove(kiosk->reload_source_);
    }
    kiosk->reload_source_ = g_timeout_add(static_cast<guint>(delay.count()), on_reload_due, kiosk);
}

gboolean KioskView::on_reload_due(gpointer self) {
    auto* kiosk = static_cast<KioskView*>(self);
    // GLib drops this source on G_SOURCE_REMOVE, so its number is forgotten first; otherwise the
    // destructor or the next ended process would try to remove a source that is gone.
    kiosk->reload_source_ = 0;
    kiosk->load_page();
    return G_SOURCE_REMOVE;
}

void KioskView::on_close(WebKitWebView* /*view*/, gpointer self) {
    auto* kiosk = static_cast<KioskView*>(self);
    // The view isn't closed here; the request is only passed on, and without a handler nothing
    // happens.
    if (kiosk->events_.close_requested) {
        kiosk->events_.close_requested();
    }
}

void KioskView::on_automation_started(WebKitWebContext* /*context*/,
                                      WebKitAutomationSession* session, gpointer self) {
    auto* kiosk = static_cast<KioskView*>(self);
    // The name and version are what the session reports to the WebDriver client as the browser it
    // is driving.
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, kiosk->settings_.application_name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(kiosk->settings_.version_major),
                                        static_cast<guint64>(kiosk->settings_.version_minor),
                                        static_cast<guint64>(kiosk->settings_.version_micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), kiosk);
}

WebKitWebView* KioskView::on_create_web_view(WebKitAutomationSession* /*session*/, gpointer self) {
    // The session gets the existing view instead of a new one, so tests drive the very page the
    // kiosk shows. WebKit accepts it because it was built with is-controlled-by-automation.
    return static_cast<KioskView*>(self)->view_;
}

}  // namespace turnora::shell
