#include "bridge/dispatcher.h"

#include <string>

namespace turnora::bridge {

Result<Json> dispatch(std::string_view command, const Json& /*args*/,
                      const CommandHandlers& /*handlers*/, const AppHandle& /*app*/) {
    return Result<Json>::fail("Command " + std::string(command) + " not found");
}

}  // namespace turnora::bridge
