#pragma once

#include <memory>
#include <optional>
#include <string>

#include "bridge/commands.h"
#include "common/app_handle.h"
#include "common/log.h"
#include "escpos/code_pages.h"
#include "health/page_log.h"
#include "model/health_events.h"
#include "printing/printing_service.h"
#include "speech/speaker.h"
#include "token/token_store.h"

namespace turnora {

struct NativeServiceOptions {
    // Let a text being read aloud finish when the services go (a command-line
    // call), instead of cutting it (the kiosk closing).
    bool speech_finishes_before_exit = false;
    // The operator's direct printers, as the settings file names them.
    std::string direct_printers;
    // The code page tickets are printed in; none: 7-bit ASCII.
    std::optional<escpos::CodeTable> ticket_code_page;
};

// The services behind the commands on this machine: the printing service
// (with the logo where `app` says), this platform's token store, speech
// through espeak-ng and the page's lines in the log, each telling `health`
// what happened.
class NativeServices {
  public:
    NativeServices(LogSink log, const AppHandle& app, const NativeServiceOptions& options,
                   std::shared_ptr<model::HealthEvents> health);
    NativeServices(const NativeServices&) = delete;
    NativeServices& operator=(const NativeServices&) = delete;
    ~NativeServices() = default;

    // What the commands call; valid as long as this object lives.
    [[nodiscard]] bridge::Services services();

  private:
    std::shared_ptr<model::HealthEvents> health_;
    std::unique_ptr<speech::Speaker> speaker_;  // none: this build does not speak
    printing::PrintingService printing_;
    std::unique_ptr<token::TokenStore> tokens_;
    health::PageLog page_log_;
};

}  // namespace turnora
