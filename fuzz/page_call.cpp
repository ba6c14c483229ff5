// A message as the page posts it: read only with the right key, and every
// answer the bridge sends back is valid JSON.
#include <cstdint>
#include <string>

#include "common/utf8.h"
#include "promise.h"
#include "shell/page_call.h"

// Checks reading and answering in one run: a call that is read is compared with a separate parse
// of the same message, then a success and a failure are encoded whether or not there was a call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using turnora::Json;
    using turnora::Result;
    using turnora::fuzz::promise;
    constexpr std::string_view kKey = "h7#Qk9v2@Lw!x0Zr5&Tm";
    const std::string_view message = turnora::fuzz::as_text(data, size);

    const auto call = turnora::shell::read_page_call(message, kKey);
    if (call) {
        // A message that does not parse as it stands can still give a call, but only if it was
        // mended and the call says so; the mended text is then what the fields are compared with.
        Json parsed = Json::parse(message, nullptr, false);
        if (parsed.is_discarded()) {
            const auto mended = turnora::shell::mend_unicode(message);
            promise(mended.has_value() && call->mended, "only a mended message parses otherwise");
            parsed = Json::parse(*mended, nullptr, false);
        }
        // The object test must come first, because value() throws on any other kind of JSON.
        promise(parsed.is_object() && parsed.value("key", "") == kKey,
                "a call is read only with the run key");
        promise(call->command == parsed.value("cmd", ""), "the command is the one sent");
    }
    // Holds even for a message whose own key is "", which a plain comparison would accept.
    promise(!turnora::shell::read_page_call(message, ""), "an empty key reads no call");

    // Whatever came in, the answer that goes back parses.
    const Json value = call ? call->args : Json(std::string(message));
    // The failure carries the message's raw bytes, as does the success when no call was read, so
    // the encoder also meets text that is not UTF-8.
    for (const Result<Json>& outcome :
         {Result<Json>::ok(value), Result<Json>::fail(std::string(message))}) {
        const std::string answer = turnora::shell::encode_page_answer(outcome);
        const Json parsed = Json::parse(answer, nullptr, false);
        promise(parsed.is_object() && parsed.size() == 1, "an answer is one-key JSON");
        promise(turnora::utf8::make_valid(answer) == answer, "an answer is valid UTF-8");
    }
    return 0;
}
