#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace turnora::devserver {

// Route keys that faults can be set on.
inline constexpr std::string_view fault_route_totem = "GET /api/totem";
inline constexpr std::string_view fault_route_pin_verify = "POST /api/devices/pin/verify";
inline constexpr std::string_view fault_route_tickets = "POST /api/tickets";

// Fault rules are taken only from these peers: 127.0.0.0/8 and ::1, also
// written as IPv4-mapped IPv6 addresses.
[[nodiscard]] bool is_loopback_peer(std::string_view address);

// What happens to one request: wait `delay` first, and with `hold` wait on
// until the faults are cleared (or the longest hold has passed), then either
// close the connection without an answer (`drop`), answer a body that is not
// JSON (`malformed`, with `status` or 200), answer `status` with a JSON error
// body, or, with only a wait, answer normally.
struct Fault {
    std::chrono::milliseconds delay{0};
    std::optional<int> status;
    bool malformed = false;
    bool drop = false;
    bool hold = false;
};

struct FaultRule {
    std::string route;
    Fault fault;
    std::optional<unsigned> times;  // requests left; none = every request
};

// The longest a held request waits for the faults to be cleared.
inline constexpr std::chrono::minutes longest_hold{10};

// Reads {"route", "delay_ms"?, "hold"?, "status"?, "malformed"?, "drop"?, "times"?}.
// Fails with a text for an unknown route, out-of-range numbers (delay 0..600000 ms,
// status 200..599, times >= 1), drop together with a status or a malformed body,
// or a rule that would change nothing.
[[nodiscard]] Result<FaultRule> parse_fault_rule(std::string_view body);

// The faults in force. A new rule for a route replaces the previous one.
class FaultPlan {
  public:
    void add(FaultRule rule);
    void clear() { rules_.clear(); }
    // The fault for one request on `route`, counting it against `times`.
    [[nodiscard]] std::optional<Fault> take(std::string_view route);

  private:
    std::vector<FaultRule> rules_;
};

}  // namespace turnora::devserver
