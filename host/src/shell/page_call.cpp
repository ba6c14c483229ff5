#include "shell/page_call.h"

namespace turnora::shell {

namespace {

// Same time whatever the position of the first difference.
bool keys_match(std::string_view given, std::string_view expected) {
    if (given.size() != expected.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (std::size_t i = 0; i < given.size(); ++i) {
        diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
    }
    return diff == 0;
}

std::string json_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::optional<PageCall> read_page_call(std::string_view message_json, std::string_view run_key) {
    Json message = Json::parse(message_json, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object()) {
        return std::nullopt;
    }
    const auto key = message.find("key");
    const auto command = message.find("cmd");
    if (key == message.end() || !key->is_string() || command == message.end() ||
        !command->is_string()) {
        return std::nullopt;
    }
    if (run_key.empty() || !keys_match(key->get_ref<const std::string&>(), run_key)) {
        return std::nullopt;
    }
    PageCall call{command->get<std::string>(), Json::object()};
    if (const auto args = message.find("args"); args != message.end()) {
        call.args = std::move(*args);
    }
    return call;
}

std::string encode_page_answer(const Result<Json>& outcome) {
    Json answer = Json::object();
    if (outcome.is_ok()) {
        answer["ok"] = outcome.value();
    } else {
        answer["error"] = outcome.error();
    }
    return json_text(answer);
}

std::string bridge_script(std::string_view handler_name, std::string_view run_key) {
    const std::string handler = json_text(Json(std::string(handler_name)));
    const std::string key = json_text(Json(std::string(run_key)));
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
