#include "lib/native_commands.h"

#include <memory>

#include "commands/printing_service.h"

namespace turnora {

bridge::CommandHandlers make_native_commands(LogSink log) {
    auto printing = std::make_shared<commands::PrintingService>(log);
    bridge::CommandHandlers h;
    h.get_printers = [printing] { return printing->get_printers(); };
    h.print_ticket = [printing](const AppHandle& app, const bridge::PrintTicketPayload& p) {
        return printing->print_ticket(app, p);
    };
    h.get_totem_token = [] {
        return Result<std::optional<std::string>>::fail("token store not built yet");
    };
    h.save_totem_token = [](const std::string&) { return Status::fail("token store not built yet"); };
    h.remove_totem_token = [] { return Status::fail("token store not built yet"); };
    return h;
}

}  // namespace turnora
