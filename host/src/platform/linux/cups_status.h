#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/job_ledger.h"
#include "platform/linux/cups_scheduler.h"

namespace turnora::platform {

// The reasons (printer_reasons.h) a queue's state gives: the scheduler not
// answering, no such queue, no default destination; a stopped queue, one that
// refuses jobs; and the printer's own IPP state reasons that stand in the way
// of a ticket (media-empty, media-needed, media-low, media-jam, cover-open, door-open,
// interlock-open, offline, paused, shutdown), whatever their -error,
// -warning or -report suffix. Other reasons are left out. Pure.
std::vector<std::string> cups_reasons(const QueueState& state);

// A job's phase from what the scheduler said; none when it could not say.
std::optional<JobPhase> job_phase(const JobLookup& lookup);

}  // namespace turnora::platform
