/*
 * Declares the service behind the two printing commands. Both calls are const and report failure
 * through their result, and the log sink given at construction serves them for the life of the
 * object.
 */
#pragma once

#include <vector>

#include "bridge/print_ticket_payload.h"
#include "bridge/printer_info.h"
#include "common/app_handle.h"
#include "common/log.h"
#include "common/result.h"

namespace turnora::commands {

// `get_printers` and `print_ticket` on this platform's print spooler.
class PrintingService {
public:
    explicit PrintingService(LogSink log);

    [[nodiscard]] Result<std::vector<bridge::PrinterInfo>> get_printers() const;
    [[nodiscard]] Status print_ticket(const AppHandle& app,
                                      const bridge::PrintTicketPayload& payload) const;

private:
    LogSink log_;
};

}  // namespace turnora::commands
