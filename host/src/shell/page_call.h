#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace turnora::shell {

// One call from the page, as the bridge script posts it:
// {"key": RUN_KEY, "cmd": NAME, "args": {...}}.
struct PageCall {
    std::string command;
    Json args;
    // The message held characters that are not valid Unicode (a lone UTF-16
    // surrogate, ill-formed UTF-8); they were read as U+FFFD.
    bool mended = false;
};

// Reads a posted message (its JSON text). Nothing when the text is not such an
// object or when its key is not `run_key`: such a call must not run.
// A call without "args" gets an empty object. Characters that are not valid
// Unicode are read as U+FFFD rather than failing the message, so a call with
// the right key is always read.
std::optional<PageCall> read_page_call(std::string_view message_json, std::string_view run_key);

// `json` with each \u escape of a lone UTF-16 surrogate written \ufffd and
// each ill-formed UTF-8 sequence replaced by U+FFFD; none when it has neither.
std::optional<std::string> mend_unicode(std::string_view json);

// The answer the bridge script settles the page's promise with:
// {"ok": VALUE} or {"error": "TEXT"}. Invalid UTF-8 in texts becomes U+FFFD.
std::string encode_page_answer(const Result<Json>& outcome);

// The script placed in the top frame before any page script: it defines
// window.__HOST_INTERNALS__.invoke(cmd, args = {}, options), which posts to
// the message handler `handler_name` with the run key, resolves with the
// success value and rejects with the failure text as a plain string.
std::string bridge_script(std::string_view handler_name, std::string_view run_key);

}  // namespace turnora::shell
