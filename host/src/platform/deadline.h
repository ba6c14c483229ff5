#pragma once

#include <algorithm>
#include <chrono>

namespace turnora::platform {

// A moment after which a piece of work gives up: every wait inside it is
// bounded by what is left, so the work as a whole (fallbacks included) ends
// in time.
class Deadline {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Deadline(std::chrono::milliseconds within) : at_(Clock::now() + within) {}

    // What is left, never below zero.
    [[nodiscard]] std::chrono::milliseconds remaining() const {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(at_ - Clock::now());
        return std::max(left, std::chrono::milliseconds(0));
    }
    [[nodiscard]] bool passed() const { return Clock::now() >= at_; }

  private:
    Clock::time_point at_;
};

}  // namespace turnora::platform
