#pragma once

#include <cups/cups.h>

#include <chrono>
#include <memory>

#include "common/result.h"

namespace turnora::platform {

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using SchedulerConnection = std::unique_ptr<http_t, HttpClose>;

inline constexpr std::chrono::milliseconds default_scheduler_bound{60'000};

// A connection to the scheduler that CUPS_SERVER / client.conf names, on
// which connecting and every wait for an answer give up after `answer_bound`
// (a stuck scheduler cannot hold the caller). Fails with the server and the
// system's words ("/run/cups/cups.sock: No such file or directory"), which
// tell a scheduler that is down from one that answers.
Result<SchedulerConnection> connect_to_scheduler(
    std::chrono::milliseconds answer_bound = default_scheduler_bound);

}  // namespace turnora::platform
