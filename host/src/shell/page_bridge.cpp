/*
 * Connects the page's message handler to the host's call handler. The constructor injects the
 * script that carries the run key, then starts listening. Each message is turned to JSON and
 * checked by read_page_call; an accepted one goes to the handler with a callback that settles its
 * reply, at once or later, and a refused one is counted and its reply kept without an answer.
 */
#include "shell/page_bridge.h"

#include <array>
#include <utility>

#include "common/quoted_text.h"
#include "shell/gobject_ptr.h"
#include "shell/page_origin.h"

namespace turnora::shell {

namespace {

constexpr const char* kHandlerName = "turnora";
constexpr std::size_t kMostHeldReplies = 64;

// Owns what a later answer needs: the reply and the JavaScript context that
// the answer value is made in.
class PendingReply {
  public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() { webkit_script_message_reply_unref(reply_); }

    void settle(const Result<Json>& outcome) {
        // A reply takes one value, so a second answer to the same call is dropped here.
        if (settled_) {
            return;
        }
        settled_ = true;
        const std::string text = encode_page_answer(outcome);
        auto value = adopt(jsc_value_new_from_json(context_.get(), text.c_str()));
        webkit_script_message_reply_return_value(reply_, value.get());
    }

  private:
    WebKitScriptMessageReply* reply_;
    GObjectPtr<JSCContext> context_;
    bool settled_ = false;
};

}  // namespace

PageBridge::PageBridge(WebKitUserContentManager* manager, std::string run_key,
                       PageCallHandler handler, LogSink log)
    : manager_(manager),
      run_key_(std::move(run_key)),
      handler_(std::move(handler)),
      log_(std::move(log)) {
    // Reads the member, because the parameter of the same key has already been moved from.
    const std::string script_text = bridge_script(kHandlerName, run_key_);
    // Only the page's own documents get the script (and the key in it), even
    // if a foreign one reached the top frame past the navigation lock-down.
    const std::string own_documents = std::string(kPageOrigin) + "/*";
    const std::array<const gchar*, 2> allow_list = {own_documents.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new(
        script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list.data(), nullptr);
    webkit_user_content_manager_add_script(manager_, script);
    webkit_user_script_unref(script);

    const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    // Connected before the handler name is registered, so no message can arrive while nobody
    // listens.
    signal_id_ = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kHandlerName,
                                                                           nullptr);
}

PageBridge::~PageBridge() {
    webkit_user_content_manager_unregister_script_message_handler(manager_, kHandlerName);
    g_signal_handler_disconnect(manager_, signal_id_);
}

gboolean PageBridge::on_message(WebKitUserContentManager* /*manager*/, JSCValue* message,
                                WebKitScriptMessageReply* reply, gpointer self) {
    auto* bridge = static_cast<PageBridge*>(self);
    // The text is null when the value has no JSON form, such as undefined; the message then counts
    // as refused.
    GCharPtr json(jsc_value_to_json(message, 0));
    auto call = json ? read_page_call(json.get(), bridge->run_key_) : std::nullopt;
    if (!call) {
        bridge->hold_unanswered(reply);
        return TRUE;
    }
    if (call->mended) {
        bridge->log_.warning(
            "[bridge] a call of " + quote_text(logged_part(call->command)) +
            " held characters that are not valid Unicode; they were read as U+FFFD");
    }
    // std::function needs a copyable callable and PendingReply cannot be copied, so the callback's
    // copies share one. When the last copy goes, the reply is released, answered or not.
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
    bridge->handler_(std::move(*call),
                     [pending](const Result<Json>& outcome) { pending->settle(outcome); });
    return TRUE;
}

void PageBridge::hold_unanswered(WebKitScriptMessageReply* reply) {
    // The 1st, 10th, 100th ... such message: a flood does not flood the log.
    ++refused_;
    std::uint64_t power = 1;
    // Finds the first power of ten not below the count: 10 stops at 10 and is logged, 11 runs on
    // to 100 and is not. The division keeps the multiplication from overflowing.
    while (power < refused_ && power <= UINT64_MAX / 10) {
        power *= 10;
    }
    if (power == refused_) {
        log_.warning(
            "[bridge] a message from the page that is no call with the run key was left "
            "unanswered (" +
            std::to_string(refused_) + " so far)");
    }
    // Makes room before adding, so the 65th refused message drops the first and the queue stays at
    // 64.
    if (unanswered_.size() >= kMostHeldReplies) {
        unanswered_.pop_front();
    }
    // The signal only lends the reply; the extra reference is the one ReplyUnref gives back.
    unanswered_.emplace_back(webkit_script_message_reply_ref(reply));
}

}  // namespace turnora::shell
