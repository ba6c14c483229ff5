/*
 * Reads fault rules from JSON and hands out their faults request by request. parse_fault_rule
 * checks the fields one by one and then their combination, with an absent field and an explicit
 * null treated alike. FaultPlan keeps at most one rule per route, and take counts down that rule's
 * remaining uses. FaultPlan does no locking of its own.
 */
#include "fault_plan.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

namespace turnora::devserver {

namespace {

using Json = nlohmann::json;

// Nothing is returned for an absent or null field, so the caller keeps its default. A value that
// is not an integer, such as 1.5 or "3", becomes -1, which the caller's range check refuses with
// its own message.
std::optional<long long> integer_field(const Json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_number_integer()) {
        return -1;  // out of every range below
    }
    return it->get<long long>();
}

Result<bool> flag_field(const Json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        return Result<bool>::ok(false);
    }
    if (!it->is_boolean()) {
        return Result<bool>::fail(std::string(key) + " must be true or false");
    }
    return Result<bool>::ok(it->get<bool>());
}

}  // namespace

bool is_loopback_peer(std::string_view address) {
    return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
}

Result<FaultRule> parse_fault_rule(std::string_view body) {
    using Fail = Result<FaultRule>;
    // With exceptions off, text that is not JSON gives a discarded value, which is not an object,
    // so bad syntax and a JSON array end in the same error.
    const Json json = Json::parse(body, nullptr, false);
    if (!json.is_object()) {
        return Fail::fail("body must be a JSON object");
    }
    constexpr std::array<std::string_view, 3> routes = {fault_route_totem, fault_route_pin_verify,
                                                        fault_route_tickets};
    const auto route = json.find("route");
    if (route == json.end() || !route->is_string() ||
        std::find(routes.begin(), routes.end(), route->get<std::string>()) == routes.end()) {
        return Fail::fail(
            R"(route must be one of "GET /api/totem", "POST /api/devices/pin/verify", )"
            R"("POST /api/tickets")");
    }
    FaultRule rule;
    rule.route = route->get<std::string>();

    if (const auto delay = integer_field(json, "delay_ms")) {
        if (*delay < 0 || *delay > 600000) {
            return Fail::fail("delay_ms must be an integer from 0 to 600000");
        }
        rule.fault.delay = std::chrono::milliseconds(*delay);
    }
    if (const auto status = integer_field(json, "status")) {
        if (*status < 200 || *status > 599) {
            return Fail::fail("status must be an integer from 200 to 599");
        }
        rule.fault.status = static_cast<int>(*status);
    }
    if (const auto times = integer_field(json, "times")) {
        if (*times < 1 || *times > 1000000) {
            return Fail::fail("times must be an integer from 1 to 1000000");
        }
        rule.times = static_cast<unsigned>(*times);
    }
    const auto malformed = flag_field(json, "malformed");
    // This asks whether the field could be read, not whether it was true; the flag itself is taken
    // from value() further down.
    if (!malformed) {
        return Fail::fail(malformed.error());
    }
    const auto drop = flag_field(json, "drop");
    if (!drop) {
        return Fail::fail(drop.error());
    }
    const auto hold = flag_field(json, "hold");
    if (!hold) {
        return Fail::fail(hold.error());
    }
    rule.fault.malformed = malformed.value();
    rule.fault.drop = drop.value();
    rule.fault.hold = hold.value();

    // A dropped connection carries no answer, so a status or a body would have nowhere to go. A
    // delay or a hold may still come before the drop.
    if (rule.fault.drop && (rule.fault.malformed || rule.fault.status)) {
        return Fail::fail("drop cannot be combined with status or malformed");
    }
    // Spelled-out defaults count as nothing given: delay_ms 0 with false flags is refused, while
    // status 200 alone passes.
    if (!rule.fault.drop && !rule.fault.malformed && !rule.fault.status && !rule.fault.hold &&
        rule.fault.delay.count() == 0) {
        return Fail::fail("give at least one of delay_ms, hold, status, malformed, drop");
    }
    return Fail::ok(std::move(rule));
}

void FaultPlan::add(FaultRule rule) {
    std::erase_if(rules_, [&](const FaultRule& r) { return r.route == rule.route; });
    rules_.push_back(std::move(rule));
}

std::optional<Fault> FaultPlan::take(std::string_view route) {
    const auto it = std::find_if(rules_.begin(), rules_.end(),
                                 [&](const FaultRule& r) { return r.route == route; });
    if (it == rules_.end()) {
        return std::nullopt;
    }
    // Copied first, because the erase below destroys the rule.
    const Fault fault = it->fault;
    // With times 2, the first request leaves 1 and the second leaves 0; the second still gets the
    // fault, and the rule is gone afterwards. A rule without times stays until it is replaced or
    // cleared.
    if (it->times && --*it->times == 0) {
        rules_.erase(it);
    }
    return fault;
}

}  // namespace turnora::devserver
