#pragma once

#include <cups/cups.h>

#include <memory>

#include "common/result.h"

namespace turnora::platform {

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using SchedulerConnection = std::unique_ptr<http_t, HttpClose>;

// A connection to the scheduler that CUPS_SERVER / client.conf names. Fails
// with the server and the system's words ("/run/cups/cups.sock: No such file
// or directory"), which tell a scheduler that is down from one that answers.
Result<SchedulerConnection> connect_to_scheduler();

}  // namespace turnora::platform
