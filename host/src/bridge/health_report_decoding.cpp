/*
 * Turns the argument object of one health report into a model::HealthReport, or into the failure
 * text for the first member refused. decode_health_report walks the members and hands each to
 * assign, which checks the value and stores it in the report. The helpers return bare reasons, and
 * the walk puts the prefix naming the key in front. A rule that involves two members is checked
 * after the walk.
 */
#include "bridge/health_report_decoding.h"

#include <algorithm>
#include <string_view>

#include "bridge/argument_decoding.h"

namespace turnora::bridge {
namespace {

constexpr std::string_view kCommand = "report_health";

std::string prefix(std::string_view key) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(kCommand) + "`: ";
}

// The empty check is needed because all_of is true for an empty range. The size is in bytes, which
// equals characters here, since the accepted ones are all ASCII.
bool is_screen_name(std::string_view name) {
    return !name.empty() && name.size() <= model::kMaxScreenNameBytes &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
           });
}

// `true`, the one value a flag of the report may have.
Status decode_true(const Json& value) {
    // The type is checked first because get<bool> throws on a value that is not a boolean.
    if (!value.is_boolean()) {
        return Status::fail("invalid type: " + render(value) + ", expected `true`");
    }
    if (!value.get<bool>()) {
        return Status::fail("invalid value: boolean `false`, expected `true`");
    }
    return ok_status();
}

// Stores one member, and touches the report only once its value has passed. The error has no
// prefix; the caller adds it.
Status assign(model::HealthReport& report, std::string_view key, const Json& value) {
    if (key == "screen") {
        auto text = decode_text(value);
        if (!text) {
            return Status::fail(text.error());
        }
        if (!is_screen_name(text.value())) {
            // The value is not echoed: it may be long.
            return Status::fail(
                "invalid value: expected a screen name of 1 to 32 characters a-z, 0-9, - or _");
        }
        report.screen = std::move(text).value();
        return ok_status();
    }
    if (key == "server_error") {
        auto text = decode_text(value);
        if (!text) {
            return Status::fail(text.error());
        }
        // Counted in bytes, so a two-byte character such as "é" uses two of the 300.
        if (text.value().empty() || text.value().size() > model::kMaxServerErrorBytes) {
            return Status::fail("invalid length " + std::to_string(text.value().size()) +
                                ", expected a text of 1 to 300 bytes");
        }
        report.server_error = std::move(text).value();
        return ok_status();
    }
    // The flags share one decoding path: the key picks the field to set, and a null pointer means
    // that the key is not known at all.
    bool* flag = key == "server_ok"       ? &report.server_ok
                 : key == "ticket_issued" ? &report.ticket_issued
                 : key == "ticket_late"   ? &report.ticket_late
                                          : nullptr;
    if (flag != nullptr) {
        auto is_true = decode_true(value);
        if (!is_true) {
            return is_true;
        }
        *flag = true;
        return ok_status();
    }
    return Status::fail(
        "unknown field, expected one of `screen`, `server_ok`, `server_error`, `ticket_issued`, "
        "`ticket_late`");
}

}  // namespace

Result<model::HealthReport> decode_health_report(const Json& args) {
    model::HealthReport report;
    if (!args.is_object()) {
        return Result<model::HealthReport>::ok(report);
    }
    // Json keeps members in the order they were read, so with several bad members the first one
    // sent is reported. The partly filled report is dropped on failure.
    for (const auto& [key, value] : args.items()) {
        if (auto assigned = assign(report, key, value); !assigned) {
            return Result<model::HealthReport>::fail(prefix(key) + assigned.error());
        }
    }
    // Checked only after the loop, because the two keys may come in either order.
    if (report.server_ok && report.server_error) {
        return Result<model::HealthReport>::fail(prefix("server_error") +
                                                 "cannot be given together with `server_ok`");
    }
    return Result<model::HealthReport>::ok(std::move(report));
}

}  // namespace turnora::bridge
