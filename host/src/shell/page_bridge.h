#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "common/json.h"
#include "common/log.h"
#include "common/result.h"
#include "shell/page_call.h"
#include "shell/webkit_compat.h"

namespace turnora::shell {

// Settles one page call. Must be called on the main thread, at most once.
using PageAnswer = std::function<void(Result<Json>)>;

// Receives each keyed call from the page, on the main thread; answers it
// whenever it likes through `answer`.
using PageCallHandler = std::function<void(PageCall call, PageAnswer answer)>;

// The page side of the bridge in one user content manager: the script that
// defines __HOST_INTERNALS__ (top frame, before any page script) and the
// message handler that checks the run key. A call with another key is not
// run and not answered: its reply is held, up to a bound, so a flood cannot
// grow memory (past the bound WebKit settles the oldest held one with
// `undefined`). Both a call read with mended characters and a message left
// unanswered are logged, the latter sparingly.
class PageBridge {
  public:
    // `manager` and `handler` must outlive this object's signal connection
    // (the bridge disconnects in its destructor).
    PageBridge(WebKitUserContentManager* manager, std::string run_key, PageCallHandler handler,
               LogSink log);
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;
    ~PageBridge();

  private:
    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self);
    void hold_unanswered(WebKitScriptMessageReply* reply);

    struct ReplyUnref {
        void operator()(WebKitScriptMessageReply* reply) const {
            webkit_script_message_reply_unref(reply);
        }
    };
    using HeldReply = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;

    WebKitUserContentManager* manager_;
    std::string run_key_;
    PageCallHandler handler_;
    LogSink log_;
    gulong signal_id_ = 0;
    std::uint64_t refused_ = 0;
    std::deque<HeldReply> unanswered_;
};

}  // namespace turnora::shell
