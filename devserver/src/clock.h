#pragma once

#include <chrono>

namespace turnora::devserver {

// A moment together with the server's offset from UTC at that moment, so that
// day boundaries and printed times follow the server's local time.
struct LocalTime {
    std::chrono::system_clock::time_point at;
    std::chrono::seconds utc_offset{0};
};

class Clock {
  public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual LocalTime now() const = 0;
};

// The machine's clock and time zone (TZ, /etc/localtime).
class SystemClock final : public Clock {
  public:
    [[nodiscard]] LocalTime now() const override;
};

}  // namespace turnora::devserver
