#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/health_report.h"
#include "bridge/print_ticket_payload.h"
#include "bridge/printer_info.h"
#include "bridge/printer_status.h"
#include "common/result.h"

namespace turnora::bridge {

// The native work behind the commands. The dispatcher decodes arguments
// and encodes outcomes; these do the work. The page and `turnora-ctl invoke`
// are served by the same handlers.
struct CommandHandlers {
    std::function<Result<std::vector<PrinterInfo>>()> get_printers;
    std::function<Status(const PrintTicketPayload&)> print_ticket;
    // None: the default destination.
    std::function<Result<PrinterStatus>(const std::optional<std::string>& printer_name)>
        get_printer_status;
    std::function<Result<std::optional<std::string>>()> get_totem_token;
    std::function<Status(const std::string& token)> save_totem_token;
    std::function<Status()> remove_totem_token;
    // Starts reading `text` aloud in `language` ("pt-BR", "es" or "en"; none:
    // Portuguese) and returns at once; a newer text cuts the one being read
    // short, an empty one only stops it.
    std::function<Status(const std::string& text, const std::optional<std::string>& language)>
        speak;
    // The page's report on itself; only the kiosk itself keeps a health record.
    std::function<Status(const HealthReport&)> report_health;
};

}  // namespace turnora::bridge
