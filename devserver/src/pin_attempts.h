#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>

namespace turnora::devserver {

// Wrong PIN tries per device in a sliding window: once `limit` wrong tries
// fall within `window`, the device is locked out until the oldest of them
// leaves the window. A right PIN forgets the device's wrong tries.
class PinAttempts {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    explicit PinAttempts(unsigned limit = 5, std::chrono::seconds window = std::chrono::seconds(60))
        : limit_(limit), window_(window) {}

    [[nodiscard]] bool locked_out(std::int64_t device, TimePoint now);
    void record_wrong(std::int64_t device, TimePoint now);
    void record_right(std::int64_t device) { wrong_.erase(device); }

  private:
    unsigned limit_;
    std::chrono::seconds window_;
    std::map<std::int64_t, std::deque<TimePoint>> wrong_;
};

}  // namespace turnora::devserver
