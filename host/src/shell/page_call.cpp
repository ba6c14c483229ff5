/*
 * Translates between the page's JSON messages and the host's calls, and writes the script at the
 * page's end of that exchange. An incoming text is parsed as it stands, and only if that fails is
 * it mended and parsed once more; then its shape and its key are checked before a PageCall is
 * made. The script posts the same key, cmd and args that the reader looks for, and understands the
 * ok and error objects that the encoder writes.
 */
#include "shell/page_call.h"

#include <cstdint>

#include "common/utf8.h"

namespace turnora::shell {

namespace {

// Same time whatever the position of the first difference.
bool keys_match(std::string_view given, std::string_view expected) {
    // Only the length can end the comparison early; the loop below collects differences in diff
    // and runs to the end.
    if (given.size() != expected.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (std::size_t i = 0; i < given.size(); ++i) {
        diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
    }
    return diff == 0;
}

// The UTF-16 code unit of the four hex digits at `at`, or none.
std::optional<std::uint16_t> hex_unit(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) {
        return std::nullopt;
    }
    std::uint16_t unit = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Each digit shifts the earlier ones up by four bits: "D83D" grows as 0xD, 0xD8, 0xD83,
        // 0xD83D.
        unit = static_cast<std::uint16_t>((unit << 4U) | digit);
    }
    return unit;
}

bool is_high_surrogate(std::uint16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(std::uint16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::optional<std::string> mend_unicode(std::string_view json) {
    const std::string valid = utf8::make_valid(json);
    bool mended = valid != json;
    std::string out;
    out.reserve(valid.size());
    std::size_t at = 0;
    while (at < valid.size()) {
        // Backslashes stand only inside strings, so every one starts an escape.
        if (valid[at] != '\\' || at + 1 >= valid.size()) {
            out.push_back(valid[at++]);
            continue;
        }
        const std::optional<std::uint16_t> unit =
            valid[at + 1] == 'u' ? hex_unit(valid, at + 2) : std::nullopt;
        if (!unit) {
            out.append(valid, at, 2);  // another escape, or a broken one for the parser
            at += 2;
            continue;
        }
        // hex_unit found four digits, so at + 6 is at most the size and compare cannot throw, even
        // at the end of the text.
        if (is_high_surrogate(*unit) && valid.compare(at + 6, 2, "\\u") == 0) {
            if (const auto low = hex_unit(valid, at + 8); low && is_low_surrogate(*low)) {
                out.append(valid, at, 12);
                at += 12;
                continue;
            }
        }
        if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
            out += "\\ufffd";
            mended = true;
        } else {
            out.append(valid, at, 6);
        }
        at += 6;
    }
    if (!mended) {
        return std::nullopt;
    }
    return out;
}

std::optional<PageCall> read_page_call(std::string_view message_json, std::string_view run_key) {
    Json message = Json::parse(message_json, nullptr, /*allow_exceptions=*/false);
    bool mended = false;
    if (message.is_discarded()) {
        // No text comes back when there was nothing to mend; the message then stays discarded and
        // fails the object test below, as it does when the mended text cannot be parsed either.
        if (const std::optional<std::string> text = mend_unicode(message_json)) {
            message = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
            mended = true;
        }
    }
    if (!message.is_object()) {
        return std::nullopt;
    }
    const auto key = message.find("key");
    const auto command = message.find("cmd");
    if (key == message.end() || !key->is_string() || command == message.end() ||
        !command->is_string()) {
        return std::nullopt;
    }
    // Without the first test, an empty run key would match a message whose key is empty too.
    if (run_key.empty() || !keys_match(key->get_ref<const std::string&>(), run_key)) {
        return std::nullopt;
    }
    PageCall call{command->get<std::string>(), Json::object(), mended};
    if (const auto args = message.find("args"); args != message.end()) {
        // The value is passed on whatever its JSON type, so a handler cannot count on an object
        // here.
        call.args = std::move(*args);
    }
    return call;
}

std::string encode_page_answer(const Result<Json>& outcome) {
    Json answer = Json::object();
    if (outcome.is_ok()) {
        // A null value still leaves the "ok" key in place, and the script tests for the key, so
        // such a call resolves with null.
        answer["ok"] = outcome.value();
    } else {
        answer["error"] = outcome.error();
    }
    return to_json_text(answer);
}

std::string bridge_script(std::string_view handler_name, std::string_view run_key) {
    // As JSON strings both values become quoted and escaped JavaScript literals, so a quote or
    // backslash in them cannot break the script.
    const std::string handler = to_json_text(Json(std::string(handler_name)));
    const std::string key = to_json_text(Json(std::string(run_key)));
    // Everything the page could later replace is taken now, before any page
    // script runs; the key lives only in this closure.
    std::string script = R"JS((() => {
  "use strict";
  const handler = window.webkit.messageHandlers[)JS" +
                         handler + R"JS(];
  const post = handler.postMessage.bind(handler);
  const key = )JS" + key +
                         R"JS(;
  const HostPromise = Promise;
  const textOf = (reason) =>
    typeof reason === "string" ? reason : String(reason && reason.message ? reason.message : reason);
  const invoke = (cmd, args = {}, options) => {
    void options;
    return new HostPromise((resolve, reject) => {
      let sent;
      try {
        sent = post({ key, cmd: String(cmd), args });
      } catch (reason) {
        reject(textOf(reason));
        return;
      }
      sent.then(
        (answer) => {
          if (answer !== null && typeof answer === "object" && "ok" in answer) {
            resolve(answer.ok);
          } else if (answer !== null && typeof answer === "object" && "error" in answer) {
            reject(String(answer.error));
          } else {
            reject("the host gave no answer");
          }
        },
        (reason) => reject(textOf(reason)));
    });
  };
  Object.defineProperty(window, "__HOST_INTERNALS__", {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)JS";
    return script;
}

}  // namespace turnora::shell
