/*
 * Runs the printer query and turns its outcome into a listing run, where a command that could not
 * start leaves only its start error.
 */
#include "platform/powershell_listing.h"

namespace turnora::platform {

ListingRun PowerShellListingSource::run_listing() {
    const Command listing{
        "powershell",
        {"-NoProfile", "-Command", "Get-Printer | Select-Object Name, Default | ConvertTo-Json"}};
    const Result<ProcessOutcome> outcome = runner_->run(listing, bound_);
    ListingRun run;
    if (!outcome) {
        run.start_error = outcome.error();
        return run;
    }
    run.started = true;
    run.exit_status = outcome.value().exit_status;
    run.output = outcome.value().output;
    run.error = outcome.value().error;
    if (outcome.value().timed_out) {
        // A timed-out run may carry status 0, which becomes 1 here; other statuses stay.
        run.exit_status = run.exit_status == 0 ? 1 : run.exit_status;
        run.error = timeout_text(bound_);
    }
    return run;
}

}  // namespace turnora::platform
