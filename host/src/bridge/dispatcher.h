#pragma once

#include <string_view>

#include "bridge/command_handlers.h"
#include "common/app_handle.h"
#include "common/json.h"
#include "common/result.h"

namespace turnora::bridge {

// Runs one call: matches the command name exactly, decodes the arguments the
// command takes, runs its handler and encodes the outcome. A success is any
// JSON value (null included); a failure is one text ("Command X not found",
// "invalid args `k` for command `c`: ...", or the handler's own text).
Result<Json> dispatch(std::string_view command, const Json& args, const CommandHandlers& handlers,
                      const AppHandle& app);

}  // namespace turnora::bridge
