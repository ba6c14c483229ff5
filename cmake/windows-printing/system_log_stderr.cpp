// Windows has no journal: a program's diagnostic lines go to standard error.
#include "common/system_log.h"

namespace turnora {

LogSink system_log(std::string /*identifier*/) {
    return stderr_log();
}

void route_glib_messages(const std::string& /*identifier*/) {}

}  // namespace turnora
