/*
 * Reads the system clock once, so the instant and the local UTC offset returned with it describe
 * the same moment.
 */
#include "clock.h"

#include <ctime>

namespace turnora::devserver {

LocalTime SystemClock::now() const {
    const auto at = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    return LocalTime{at, std::chrono::seconds(local.tm_gmtoff)};
}

}  // namespace turnora::devserver
