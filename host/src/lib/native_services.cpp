/*
 * Creates the services once, owns them and hands them to the commands through services().
 */
#include "lib/native_services.h"

#include <utility>

#include "token/native_token_store.h"

namespace turnora {

// Members are built in the order they are declared: health_ comes before printing_, which uses it,
// and page_log_ comes last because it moves log away.
NativeServices::NativeServices(LogSink log, const AppHandle& app,
                               const NativeServiceOptions& options,
                               std::shared_ptr<model::HealthEvents> health)
    : health_(std::move(health)),
      speaker_(
          speech::make_espeak_speaker(log, speech::make_sink_from_environment(),
                                      {.finish_before_exit = options.speech_finishes_before_exit})),
      printing_(printing::PrintingService::native(log, app, options.direct_printers, health_,
                                                  options.ticket_code_page)),
      tokens_(token::make_native_token_store()),
      page_log_(std::move(log)) {}

// health must not be null, as it is dereferenced here; the speaker goes as a pointer because it
// may be missing.
bridge::Services NativeServices::services() {
    return {.printing = printing_,
            .tokens = *tokens_,
            .speaker = speaker_.get(),
            .health = *health_,
            .page_log = page_log_};
}

}  // namespace turnora
