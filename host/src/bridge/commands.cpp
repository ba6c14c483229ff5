/*
 * Holds the table of commands and the way a call takes through it. dispatch finds the name in
 * kCommands and runs its function, which decodes its arguments before it touches a service, so a
 * call with bad arguments has no effect. Results are turned into JSON by the answer overloads or
 * by hand, with null where there is nothing to tell. The functions keep no state themselves; what
 * lasts lies behind Services.
 */
#include "bridge/commands.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <string>

#include "bridge/argument_decoding.h"
#include "bridge/health_report_decoding.h"
#include "speech/speech_text.h"
#include "ticket/qrcode.h"

namespace turnora::bridge {
namespace {

// ---- argument decoding --------------------------------------------------

// A text of at most kMaxSpeechChars characters.
Result<std::string> decode_speech_text(const Json& value) {
    auto text = decode_text(value);
    if (!text) {
        return text;
    }
    // Measured on the text as sent, before speak reduces it with plain_speech_text. A text of
    // exactly the limit passes.
    const std::size_t chars = speech::count_chars(text.value());
    if (chars > speech::kMaxSpeechChars) {
        return Result<std::string>::fail("a text of " + std::to_string(chars) +
                                         " characters, expected at most " +
                                         std::to_string(speech::kMaxSpeechChars));
    }
    return text;
}

// ---- answers --------------------------------------------------------------

Result<Json> answer(const Status& status) {
    // Success without a value becomes JSON null. This overload is not a template, so it is
    // preferred for a Status even if the template below would fit as well.
    return status ? Result<Json>::ok(Json(nullptr)) : Result<Json>::fail(status.error());
}

template <typename T>
Result<Json> answer(const Result<T>& result) {
    return result ? Result<Json>::ok(to_json(result.value())) : Result<Json>::fail(result.error());
}

// Moves the reason from a Result<T> into a Result<Json>. Call it only after the decoding was seen
// to fail, as it reads the error without testing.
template <typename T>
Result<Json> failed(const Result<T>& decoding) {
    return Result<Json>::fail(decoding.error());
}

// ---- the commands ---------------------------------------------------------

Result<Json> get_printers(const Json& /*args*/, const Services& services) {
    return answer(services.printing.get_printers());
}

Result<Json> print_ticket(const Json& args, const Services& services) {
    auto payload = decode_argument<model::PrintTicketPayload>("print_ticket", args, "payload",
                                                              decode_print_ticket_payload);
    if (!payload) {
        return failed(payload);
    }
    return answer(services.printing.print_ticket(payload.value()));
}

Result<Json> get_printer_status(const Json& args, const Services& services) {
    auto printer = decode_optional_argument("get_printer_status", args, "printer_name");
    if (!printer) {
        return failed(printer);
    }
    // The status is encoded without a failure branch, so this command fails only through bad
    // arguments or an exception. Trouble with the printer has to show in the status itself.
    return Result<Json>::ok(to_json(services.printing.get_printer_status(printer.value())));
}

Result<Json> get_totem_token(const Json& /*args*/, const Services& services) {
    auto token = services.tokens.get();
    if (!token) {
        return failed(token);
    }
    // Having no token is a normal answer, given as null; only a failed read is an error.
    return Result<Json>::ok(token.value() ? Json(*token.value()) : Json(nullptr));
}

Result<Json> save_totem_token(const Json& args, const Services& services) {
    auto token = decode_argument<std::string>("save_totem_token", args, "token", decode_text);
    if (!token) {
        return failed(token);
    }
    return answer(services.tokens.save(token.value()));
}

Result<Json> remove_totem_token(const Json& /*args*/, const Services& services) {
    return answer(services.tokens.remove());
}

// "pt-BR", "es" or "en"; Portuguese when left out.
Result<VisitorLanguage> decode_language(const Json& value) {
    // Null decodes to an empty optional, so it is handled like a language left out. Which codes
    // are accepted is up to speech::spoken_language.
    auto code = decode_optional_text(value);
    if (!code) {
        return Result<VisitorLanguage>::fail(code.error());
    }
    return speech::spoken_language(code.value());
}

Result<Json> speak(const Json& args, const Services& services) {
    auto text = decode_argument<std::string>("speak", args, "text", decode_speech_text);
    if (!text) {
        return failed(text);
    }
    // The key is tested here because decode_argument fails on a missing one. Without this, a call
    // with only `text` would be refused.
    auto language =
        args.is_object() && args.contains("language")
            ? decode_argument<VisitorLanguage>("speak", args, "language", decode_language)
            : Result<VisitorLanguage>::ok(VisitorLanguage::portuguese);
    if (!language) {
        return failed(language);
    }
    // The speaker is a pointer and may be null. The test follows the decoding, so wrong arguments
    // are reported even where nothing can speak.
    if (services.speaker == nullptr) {
        return Result<Json>::fail("Command speak is not available");
    }
    services.speaker->say(speech::plain_speech_text(text.value()), language.value());
    return Result<Json>::ok(Json(nullptr));
}

// "error", "warning", "info" or "debug".
Result<LogLevel> decode_level(const Json& value) {
    auto name = decode_text(value);
    if (!name) {
        return Result<LogLevel>::fail(name.error());
    }
    constexpr std::array<std::pair<std::string_view, LogLevel>, 4> kLevels{{
        {"error", LogLevel::error},
        {"warning", LogLevel::warning},
        {"info", LogLevel::info},
        {"debug", LogLevel::debug},
    }};
    // Names are compared exactly: "Error" is refused, with the found value quoted in the reason.
    for (const auto& [known, level] : kLevels) {
        if (name.value() == known) {
            return Result<LogLevel>::ok(level);
        }
    }
    return Result<LogLevel>::fail("invalid value: " + render(value) +
                                  ", expected one of `error`, `warning`, `info`, `debug`");
}

Result<Json> log(const Json& args, const Services& services) {
    auto level = decode_argument<LogLevel>("log", args, "level", decode_level);
    if (!level) {
        return failed(level);
    }
    // Decoded after the level, so when both are wrong the level is the one reported.
    auto text = decode_argument<std::string>("log", args, "text", decode_text);
    if (!text) {
        return failed(text);
    }
    services.page_log.write(level.value(), text.value());
    return Result<Json>::ok(Json(nullptr));
}

// The modules of the QR code of `text` as the ticket prints it, one text of
// '0' (light) and '1' (dark) a row: the page draws it when the paper failed.
Result<Json> qr_code(const Json& args, const Services& /*services*/) {
    auto text = decode_argument<std::string>("qr_code", args, "text", decode_text);
    if (!text) {
        return failed(text);
    }
    auto modules = ticket::qr_modules(text.value());
    if (!modules) {
        return Result<Json>::fail(modules.error());
    }
    // Starts as an explicit array, since a default Json is null and would stay so if there were no
    // rows.
    Json rows = Json::array();
    for (const std::string& row : modules.value().rows) {
        rows.push_back(row);
    }
    return Result<Json>::ok(std::move(rows));
}

Result<Json> report_health(const Json& args, const Services& services) {
    // Takes the whole argument object rather than one key of it, so decode_argument is not
    // involved here.
    auto report = decode_health_report(args);
    if (!report) {
        return failed(report);
    }
    services.health.page_reported(report.value());
    return Result<Json>::ok(Json(nullptr));
}

// A command can be called only once it is listed here. dispatch does not look at the Turn value;
// whoever schedules calls has to read it from the Command.
constexpr std::array kCommands{
    Command{"get_printers", Turn::queued, get_printers},
    Command{"print_ticket", Turn::queued, print_ticket},
    Command{"get_printer_status", Turn::queued, get_printer_status},
    Command{"get_totem_token", Turn::queued, get_totem_token},
    Command{"save_totem_token", Turn::queued, save_totem_token},
    Command{"remove_totem_token", Turn::queued, remove_totem_token},
    Command{"speak", Turn::at_once, speak},
    Command{"report_health", Turn::at_once, report_health},
    Command{"log", Turn::at_once, log},
    Command{"qr_code", Turn::at_once, qr_code},
};

}  // namespace

// The table has static storage, so the span and the pointers from find_command stay valid for the
// whole run.
std::span<const Command> commands() {
    return kCommands;
}

// Names match exactly, and nullptr means unknown. Were a name listed twice, the first entry would
// win.
const Command* find_command(std::string_view name) {
    const auto* found =
        std::find_if(kCommands.begin(), kCommands.end(),
                     [name](const Command& command) { return command.name == name; });
    return found == kCommands.end() ? nullptr : found;
}

Result<Json> dispatch(std::string_view name, const Json& args, const Services& services) {
    const Command* command = find_command(name);
    if (command == nullptr) {
        return Result<Json>::fail("Command " + std::string(name) + " not found");
    }
    // A service that throws must not take the host down: the call fails with
    // a text like any other.
    try {
        return command->run(args, services);
    } catch (const std::exception& e) {
        // The exception text is put after the command's name: "Command speak failed: " and then
        // what() says.
        return Result<Json>::fail("Command " + std::string(name) + " failed: " + e.what());
    }
}

}  // namespace turnora::bridge
