#pragma once

#include <span>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "health/page_log.h"
#include "model/health_events.h"
#include "printing/printing_service.h"
#include "speech/speaker.h"
#include "token/token_store.h"

namespace turnora::bridge {

// The services the commands call. Whoever runs commands owns them and keeps
// them for as long as a call may run.
struct Services {
    printing::PrintingService& printing;
    token::TokenStore& tokens;
    speech::Speaker* speaker;  // none: this build does not speak
    model::HealthEvents& health;
    health::PageLog& page_log;
};

// When a command's answer comes.
enum class Turn {
    // In the order the calls came, one at a time, on the command thread: the
    // command may wait for a printer or a child process.
    queued,
    // At once, on the thread that received the call: the command hands its
    // work on or keeps a record, and never waits, so it never waits behind a
    // slow print either.
    at_once,
};

// One command the page (and turnora-ctl invoke) can call: its name, when it is
// answered, and what it does: decode the arguments it takes (failing with
// "invalid args `key` for command `name`: ..."), call its service, and encode
// the service's answer as JSON.
struct Command {
    std::string_view name;
    Turn turn;
    Result<Json> (*run)(const Json& args, const Services& services);
};

// Every command, by name.
std::span<const Command> commands();

// The command called exactly `name` (case counts), or none.
const Command* find_command(std::string_view name);

// Runs one call: finds the command, runs it, and makes every outcome one JSON
// value or one failure text ("Command X not found" for an unknown name; a
// service that throws fails the call instead of ending the process).
Result<Json> dispatch(std::string_view name, const Json& args, const Services& services);

}  // namespace turnora::bridge
