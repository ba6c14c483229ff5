/*
 * Connects the bridge's commands to the services of this machine. One speaker, one printing
 * service and one token store are made, and the handlers capture them by shared_ptr, so each
 * service lives until the last handler using it is gone. The speak handler is set only when there
 * is a speaker.
 */
#include "lib/native_commands.h"

#include <memory>
#include <utility>

#include "printing/printing_service.h"
#include "speech/speaker.h"
#include "speech/speech_text.h"
#include "token/native_token_store.h"

namespace turnora {

bridge::CommandHandlers make_native_commands(LogSink log, const AppHandle& app,
                                             const NativeCommandOptions& options) {
    std::shared_ptr<speech::Speaker> speaker =
        speech::make_espeak_speaker(log, speech::make_sink_from_environment(),
                                    {.finish_before_exit = options.speech_finishes_before_exit});
    // This moves log away, so it has to come after the speaker, which is also given log.
    auto printing = std::make_shared<printing::PrintingService>(
        printing::PrintingService::native(std::move(log), app, options.direct_printers));
    std::shared_ptr<token::TokenStore> tokens = token::make_native_token_store();
    bridge::CommandHandlers h;
    h.get_printers = [printing] { return printing->get_printers(); };
    h.print_ticket = [printing](const bridge::PrintTicketPayload& p) {
        return printing->print_ticket(p);
    };
    h.get_printer_status = [printing](const std::optional<std::string>& printer) {
        // The service returns a plain status, which is wrapped to fit the handler's Result type.
        return Result<bridge::PrinterStatus>::ok(printing->get_printer_status(printer));
    };
    h.get_totem_token = [tokens] { return tokens->get(); };
    h.save_totem_token = [tokens](const std::string& token) { return tokens->save(token); };
    h.remove_totem_token = [tokens] { return tokens->remove(); };
    if (speaker) {
        h.speak = [speaker](const std::string& text, const std::optional<std::string>& language) {
            auto spoken_in = speech::spoken_language(language);
            // A language that cannot be resolved fails the command before anything is said.
            if (!spoken_in) {
                return Status::fail(spoken_in.error());
            }
            speaker->say(text, spoken_in.value());
            return ok_status();
        };
    }
    return h;
}

}  // namespace turnora
