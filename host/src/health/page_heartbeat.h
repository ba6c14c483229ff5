#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace turnora::health {

// Whether the page still answers: it reports on itself every few seconds,
// so a count of reports that stops growing for `limit` is a page that hangs.
// Pure: the caller gives the count and the time.
class PageHeartbeat {
  public:
    using Clock = std::chrono::steady_clock;

    explicit PageHeartbeat(std::chrono::milliseconds limit) : limit_(limit) {}

    // True while the count grew within the limit before `now`; the first
    // call starts the count.
    bool alive(std::uint64_t reports, Clock::time_point now);
    // How long the page has been silent, as of the last call.
    [[nodiscard]] std::chrono::milliseconds silence() const { return silence_; }

  private:
    std::chrono::milliseconds limit_;
    std::optional<std::uint64_t> last_reports_;
    Clock::time_point last_change_;
    std::chrono::milliseconds silence_{0};
};

}  // namespace turnora::health
