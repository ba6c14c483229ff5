#pragma once

#include <string>
#include <string_view>

#include "bridge/command_handlers.h"
#include "common/json.h"
#include "common/result.h"

namespace turnora::bridge {

// Runs one call: matches the command name exactly, decodes the arguments the
// command takes, runs its handler and encodes the outcome. A success is any
// JSON value (null included); a failure is one text ("Command X not found",
// "invalid args `k` for command `c`: ...", or the handler's own text).
Result<Json> dispatch(std::string_view command, const Json& args, const CommandHandlers& handlers);

// Commands that return at once (they hand their work to a thread of their own)
// and so need not wait in line behind a slow print: `speak`.
bool answers_at_once(std::string_view command);

// `value` as compact JSON text (UTF-8, nothing escaped that need not be).
// Bytes in texts that are not valid UTF-8 become U+FFFD instead of failing, so
// an outcome carrying a printer's or a child process's words can always be
// sent.
std::string to_json_text(const Json& value);

}  // namespace turnora::bridge
