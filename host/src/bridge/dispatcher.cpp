/*
 * Turns one named call with JSON arguments into one JSON value or one failure text. dispatch wraps
 * run_command, which picks a branch by name, decodes what that command takes, calls its handler
 * and encodes the answer. An argument that is refused ends the call before the handler runs, so a
 * bad call has no effect. Exceptions derived from std::exception end in dispatch as failure texts.
 * Nothing is kept between calls.
 */
#include "bridge/dispatcher.h"

#include <exception>
#include <string>

#include "bridge/argument_decoding.h"
#include "speech/speech_text.h"
#include "bridge/health_report.h"

namespace turnora::bridge {
namespace {

// Looks `key` up in the call's argument object and decodes it; failures carry
// the "invalid args `key` for command `name`: " prefix. Arguments that are not
// an object hold no keys.
template <typename T, typename Decoder>
Result<T> decode_argument(std::string_view command, const Json& args, std::string_view key,
                          Decoder decode) {
    // Built ahead of the checks because both failures below start with it, for example "invalid
    // args `token` for command `save_totem_token`: ".
    const std::string prefix =
        "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
    // Must come before the lookup: at() throws on a missing key, and the call would then fail with
    // the text of that exception instead of this one.
    if (!args.is_object() || !args.contains(key)) {
        return Result<T>::fail(prefix + "command " + std::string(command) +
                               " missing required key " + std::string(key));
    }
    auto decoded = decode(args.at(std::string(key)));
    if (!decoded) {
        return Result<T>::fail(prefix + decoded.error());
    }
    return Result<T>::ok(std::move(decoded).value());
}

// A text of at most kMaxSpeechChars characters.
Result<std::string> decode_speech_text(const Json& value) {
    auto text = decode_text(value);
    if (!text) {
        return text;
    }
    // The limit counts characters, not bytes, so accented text is not cut short by its encoding.
    // It applies to the text as sent, before plain_speech_text changes it.
    const std::size_t chars = speech::count_chars(text.value());
    if (chars > speech::kMaxSpeechChars) {
        return Result<std::string>::fail("a text of " + std::to_string(chars) +
                                         " characters, expected at most " +
                                         std::to_string(speech::kMaxSpeechChars));
    }
    return text;
}

// Like decode_argument, for an argument that may be left out: a missing key
// is the same as null.
Result<std::optional<std::string>> decode_optional_argument(std::string_view command,
                                                            const Json& args,
                                                            std::string_view key) {
    if (!args.is_object() || !args.contains(key)) {
        return Result<std::optional<std::string>>::ok(std::nullopt);
    }
    // The key is present from here on, so the "missing required key" failure cannot occur; what
    // remains is a value that decode_optional_text refuses.
    return decode_argument<std::optional<std::string>>(command, args, key, decode_optional_text);
}

// A Status carries no value, so success is encoded as JSON null; the failure text passes through
// unchanged.
Result<Json> from_status(const Status& status) {
    return status ? Result<Json>::ok(Json(nullptr)) : Result<Json>::fail(status.error());
}

// Names are compared exactly and the first match returns. Handlers may throw from here; dispatch
// is what catches it, so call this only through dispatch.
Result<Json> run_command(std::string_view command, const Json& args,
                         const CommandHandlers& handlers) {
    if (command == "get_printers") {
        auto printers = handlers.get_printers();
        return printers ? Result<Json>::ok(to_json(printers.value()))
                        : Result<Json>::fail(printers.error());
    }
    if (command == "print_ticket") {
        auto payload = decode_argument<PrintTicketPayload>(command, args, "payload",
                                                           decode_print_ticket_payload);
        if (!payload) {
            return Result<Json>::fail(payload.error());
        }
        return from_status(handlers.print_ticket(payload.value()));
    }
    if (command == "get_printer_status") {
        auto printer = decode_optional_argument(command, args, "printer_name");
        if (!printer) {
            return Result<Json>::fail(printer.error());
        }
        auto status = handlers.get_printer_status(printer.value());
        return status ? Result<Json>::ok(to_json(status.value()))
                      : Result<Json>::fail(status.error());
    }
    if (command == "get_totem_token") {
        auto token = handlers.get_totem_token();
        if (!token) {
            return Result<Json>::fail(token.error());
        }
        // Having no token is a success with null, which the caller can tell apart from a failure
        // to read it.
        return Result<Json>::ok(token.value() ? Json(*token.value()) : Json(nullptr));
    }
    if (command == "save_totem_token") {
        auto token = decode_argument<std::string>(command, args, "token", decode_text);
        if (!token) {
            return Result<Json>::fail(token.error());
        }
        return from_status(handlers.save_totem_token(token.value()));
    }
    if (command == "remove_totem_token") {
        return from_status(handlers.remove_totem_token());
    }
    if (command == "speak") {
        auto text = decode_argument<std::string>(command, args, "text", decode_speech_text);
        if (!text) {
            return Result<Json>::fail(text.error());
        }
        auto language = decode_optional_argument(command, args, "language");
        if (!language) {
            return Result<Json>::fail(language.error());
        }
        // Both arguments are decoded by now, so a bad language stops the call before anything is
        // spoken. A language left out reaches the handler as an empty optional.
        return from_status(
            handlers.speak(speech::plain_speech_text(text.value()), language.value()));
    }
    if (command == "report_health") {
        // Takes the whole argument object, not one key of it: the fields of the report are
        // themselves the top-level keys.
        auto report = decode_health_report(args);
        if (!report) {
            return Result<Json>::fail(report.error());
        }
        return from_status(handlers.report_health(report.value()));
    }
    // Reached when no branch matched, so a name in other case, such as "Speak", ends here too.
    return Result<Json>::fail("Command " + std::string(command) + " not found");
}

}  // namespace

Result<Json> dispatch(std::string_view command, const Json& args, const CommandHandlers& handlers) {
    // A handler that throws must not take the host down: the call fails with
    // a text like any other.
    try {
        return run_command(command, args, handlers);
    } catch (const std::bad_function_call&) {
        // Calling an empty std::function throws this. It derives from std::exception, so this
        // clause must stay above the general one, which would otherwise answer "failed: " instead
        // of "is not available".
        return Result<Json>::fail("Command " + std::string(command) + " is not available");
    } catch (const std::exception& e) {
        return Result<Json>::fail("Command " + std::string(command) + " failed: " + e.what());
    }
}

bool answers_at_once(std::string_view command) {
    // Cheap and never blocking, so they never wait behind a slow printer.
    return command == "speak" || command == "report_health";
}

std::string to_json_text(const Json& value) {
    // An indent of -1 keeps the text on one line, and false leaves non-ASCII characters as UTF-8.
    // Without the replace handler, dump throws on an invalid byte, outside the try block of
    // dispatch.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace turnora::bridge
