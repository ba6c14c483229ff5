/*
 * Restarts the silence whenever the count of reports differs from the last one seen, then compares
 * it with the limit.
 */
#include "health/page_heartbeat.h"

namespace turnora::health {

bool PageHeartbeat::alive(std::uint64_t reports, Clock::time_point now) {
    if (!last_reports_ || reports != *last_reports_) {
        last_reports_ = reports;
        last_change_ = now;
    }
    silence_ = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_change_);
    // With a limit of 5000 ms, a silence of 4999 is still alive and 5000 is not.
    return silence_ < limit_;
}

}  // namespace turnora::health
