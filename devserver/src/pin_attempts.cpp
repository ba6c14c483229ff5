/*
 * Keeps each device's wrong tries in the order they were recorded and discards expired ones when
 * the lockout is asked for.
 */
#include "pin_attempts.h"

namespace turnora::devserver {

bool PinAttempts::locked_out(std::int64_t device, TimePoint now) {
    const auto it = wrong_.find(device);
    if (it == wrong_.end()) {
        return false;
    }
    auto& tries = it->second;
    // With a 60 s window, a try made at 0 s still counts at 59 s and is gone at 60 s.
    while (!tries.empty() && now - tries.front() >= window_) {
        tries.pop_front();
    }
    if (tries.empty()) {
        wrong_.erase(it);
        return false;
    }
    return tries.size() >= limit_;
}

void PinAttempts::record_wrong(std::int64_t device, TimePoint now) {
    wrong_[device].push_back(now);
}

}  // namespace turnora::devserver
