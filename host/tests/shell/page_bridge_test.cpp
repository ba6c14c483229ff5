// The bridge script in a real web view on a virtual display: the page's own
// documents get it, and no other document does.
#include "shell/page_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/gobject_ptr.h"
#include "shell/page_origin.h"

namespace turnora::shell {
namespace {

// Runs the main loop until `done` or 30 s, whichever is first.
template <typename Done>
bool run_until(const Done& done) {
    bool timed_out = false;
    // Wakes the loop below after 30 s even if nothing else happens; without it the blocking
    // iteration could wait for ever.
    const guint guard = g_timeout_add_seconds(
        30,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timed_out);
    while (!done() && !timed_out) {
        g_main_context_iteration(nullptr, TRUE);
    }
    // A timer that has fired has already removed itself, and removing it twice makes GLib
    // complain. One that has not fired must go now, because it points to a local variable.
    if (!timed_out) {
        g_source_remove(guard);
    }
    return !timed_out;
}

// Owns one web view and turns its asynchronous loading and script calls into calls that wait, by
// running the main loop until the result is there.
class WebView {
  public:
    explicit WebView(WebKitUserContentManager* manager)
        : view_(WEBKIT_WEB_VIEW(
              g_object_ref_sink(webkit_web_view_new_with_user_content_manager(manager)))) {
        g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    }
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;
    ~WebView() {
        // The handler was given `this`, and the view can live on if something else holds a
        // reference, so the handler is removed before this object's reference is dropped.
        g_signal_handlers_disconnect_by_data(view_, this);
        g_object_unref(view_);
    }

    bool load(const std::string& html, const std::string& document_address) {
        // Cleared before each load; otherwise the second load would return at once on the flag
        // left by the first.
        loaded_ = false;
        // The address only becomes the document's own address and nothing is fetched from it, so
        // foreign sites can be tried without a network.
        webkit_web_view_load_html(view_, html.c_str(), document_address.c_str());
        return run_until([this] { return loaded_; });
    }

    // What the function body returns (awaited when a promise), as text, or
    // "(failed: …)".
    std::string call(const std::string& body) {
        struct Outcome {
            bool done = false;
            std::string text;
        } outcome;
        webkit_web_view_call_async_javascript_function(
            view_, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
                auto* out = static_cast<Outcome*>(data);
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(view), result, &error);
                // A null value means that `error` is set. The failure becomes text, so a
                // comparison in the test shows the reason.
                if (value == nullptr) {
                    out->text = std::string("(failed: ") + error->message + ")";
                    g_error_free(error);
                } else {
                    GCharPtr text(jsc_value_to_string(value));
                    out->text = text.get();
                    g_object_unref(value);
                }
                out->done = true;
            },
            &outcome);
        if (!run_until([&] { return outcome.done; })) {
            return "(failed: no answer)";
        }
        return outcome.text;
    }

  private:
    static void on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) {
        // Earlier stages of a load are reported through the same signal and must not end the wait.
        if (event == WEBKIT_LOAD_FINISHED) {
            static_cast<WebView*>(self)->loaded_ = true;
        }
    }

    WebKitWebView* view_;
    bool loaded_ = false;
};

TEST(PageBridgeInAWebView, OnlyThePagesOwnDocumentsGetTheScript) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    // Locals are destroyed in reverse order: the view goes first, then the bridge, then the log
    // its callback writes to, and this reference last.
    auto manager = adopt(webkit_user_content_manager_new());
    std::vector<std::string> log;
    const PageBridge bridge(
        manager.get(), "run-key",
        [](PageCall call, PageAnswer answer) {
            // Sends the `text` argument back when there is one, which lets the echo call below
            // show what the host received; without it the answer names the command.
            const auto text = call.args.find("text");
            answer(Result<Json>::ok(text != call.args.end() ? *text
                                                            : Json("answered " + call.command)));
        },
        [&log](std::string_view line) { log.emplace_back(line); });
    WebView view(manager.get());
    struct Case {
        std::string address;
        std::string bridge_type;
    };
    // The origin decides, not the path: a second page under it gets the script too. The refused
    // addresses differ in scheme, in host or in both, one of them sharing the host and another the
    // scheme.
    for (const Case& c : {
             Case{std::string(kPageUrl), "object"},
             Case{std::string(kPageOrigin) + "/elsewhere/page.html", "object"},
             Case{"https://elsewhere.example/index.html", "undefined"},
             Case{"http://totem.localhost/index.html", "undefined"},
             Case{"turnora://other.localhost/index.html", "undefined"},
         }) {
        SCOPED_TRACE(c.address);
        ASSERT_TRUE(view.load("<!doctype html><title>t</title>", c.address));
        // typeof gives "undefined" for a missing property where using it would throw, so the
        // absence can be compared as text.
        EXPECT_EQ(view.call("return typeof window.__HOST_INTERNALS__;"), c.bridge_type);
    }
    // Where the script is, it still reaches the host.
    ASSERT_TRUE(view.load("<!doctype html><title>t</title>", std::string(kPageUrl)));
    EXPECT_EQ(view.call("return await window.__HOST_INTERNALS__.invoke('ping');"), "answered ping");

    // A text cut inside a UTF-16 pair is still a call: answered, its lone
    // half read as U+FFFD, and said in the log.
    EXPECT_EQ(view.call("return await window.__HOST_INTERNALS__.invoke('echo', "
                        "{text: 'Emiss\\u00e3o \\ud83d'});"),
              "Emissão \xEF\xBF\xBD");
    // The whole log is compared, so this also proves that the ping call before it logged nothing.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "[bridge] a call of \"echo\" held characters that are not valid Unicode; "
                       "they were read as U+FFFD"}));
}

}  // namespace
}  // namespace turnora::shell
