/*
 * Fetches the scheduler's destinations over a connection opened for the one call and serialises
 * them into a ListingRun. The connection comes first, then the fetch; either can end the run early
 * with an error field of its own, and only a run that passes both gets output.
 */
#include "platform/linux/cups_listing.h"

#include <cups/cups.h>

#include <string>

#include "common/json.h"
#include "platform/linux/cups_connection.h"

namespace turnora::platform {

namespace {

// Owns the array cupsGetDests2 allocates and frees it on every return path; a copy would free it
// twice. One object is good for one fetch(), since a second would overwrite the pointer.
class Dests {
  public:
    Dests() = default;
    Dests(const Dests&) = delete;
    Dests& operator=(const Dests&) = delete;
    ~Dests() { cupsFreeDests(count_, dests_); }

    int fetch(http_t* http) {
        count_ = cupsGetDests2(http, &dests_);
        return count_;
    }
    [[nodiscard]] std::span<const cups_dest_t> all() const {
        return {dests_, static_cast<std::size_t>(count_)};
    }

  private:
    int count_ = 0;
    cups_dest_t* dests_ = nullptr;
};

}  // namespace

ListingRun CupsListingSource::run_listing() {
    ListingRun run;
    const Result<SchedulerConnection> http = connect_to_scheduler();
    if (!http) {
        run.start_error = http.error();
        return run;
    }
    run.started = true;

    Dests dests;
    // A count of 0 alone does not tell a failure from a scheduler without queues. The not-found
    // status means the latter and goes on to give an empty array.
    if (dests.fetch(http.value().get()) == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
        cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        run.exit_status = 1;
        run.error = cupsLastErrorString();
        return run;
    }
    Json listing = Json::array();
    for (const cups_dest_t& dest : dests.all()) {
        // Instances (lpoptions) are settings of a queue, not printers.
        if (dest.instance != nullptr) {
            continue;
        }
        listing.push_back(Json{{"Name", dest.name}, {"Default", dest.is_default != 0}});
    }
    // With the replace handler a name that is not valid UTF-8 gets substitute characters; the
    // default handler would throw.
    run.output = listing.dump(-1, ' ', false, Json::error_handler_t::replace);
    return run;
}

}  // namespace turnora::platform
