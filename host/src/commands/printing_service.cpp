/*
 * Lists printers and prints tickets through a set of platform parts: spooler, process runner,
 * listing source, texts and limits. The one-argument constructor fills that set for the running
 * system, while the other takes it ready made. Both calls only pass these parts and the log on to
 * the discovery and delivery functions.
 */
#include "commands/printing_service.h"

#include <utility>

#include "commands/ticket_document.h"
#include "platform/files.h"
#include "platform/native.h"

namespace turnora::commands {

PrintingPlatform native_printing_platform() {
    PrintingPlatform p;
    p.spooler = platform::make_native_spooler();
    p.runner = platform::make_native_process_runner();
    // The runner must exist by now, because the listing source is made from it.
    p.listing = platform::make_native_listing_source(p.runner, p.child_bound);
    const bool windows = platform::native_print_system() == platform::PrintSystem::windows_spooler;
    p.delivery = windows ? windows_delivery_profile() : cups_delivery_profile();
    p.discovery = windows ? windows_discovery_texts() : cups_discovery_texts();
    // Stores the function, not its result; print_ticket calls it for each ticket.
    p.temp_dir = platform::user_temp_dir;
    return p;
}

PrintingService::PrintingService(LogSink log)
    : PrintingService(std::move(log), native_printing_platform()) {}

PrintingService::PrintingService(LogSink log, PrintingPlatform platform)
    : log_(std::move(log)), platform_(std::move(platform)) {}

Result<std::vector<bridge::PrinterInfo>> PrintingService::get_printers() const {
    return discover_printers(*platform_.listing, platform_.discovery, log_);
}

Status PrintingService::print_ticket(const AppHandle& app,
                                     const bridge::PrintTicketPayload& payload) const {
    // Logged before any work, so the payload is on record even when delivery fails.
    log_("[print_ticket] payload: " + bridge::describe(payload));
    const std::vector<std::uint8_t> bytes = build_ticket_bytes(payload, app, log_);
    DeliveryTools tools{*platform_.spooler, *platform_.runner, platform_.temp_dir(),
                        platform_.child_bound};
    return deliver_ticket(bytes, payload.ticket_id, payload.printer_name, platform_.delivery, tools,
                          log_);
}

}  // namespace turnora::commands
