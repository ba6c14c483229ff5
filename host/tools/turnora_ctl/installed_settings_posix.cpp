#include "installed_settings.h"

#include <string_view>

#include "settings/settings.h"

namespace turnora::ctl {

NativeServiceOptions installed_service_options() {
    // The build kind only decides which server URLs pass; no command uses one.
    const settings::Settings installed = settings::read_settings_file(
        TURNORA_SETTINGS_FILE, false, settings::BuildKind::release, [](std::string_view) {});
    return {.direct_printers = installed.direct_printers.value_or(""),
            .ticket_code_page = installed.ticket_code_page};
}

}  // namespace turnora::ctl
