/*
 * Applies events to the health record and converts the record to JSON and back. The apply
 * functions touch only the fields their event speaks of, so the last success and the last failure
 * stand side by side. Writing turns absent values into null. Reading goes through small helpers
 * that take a dotted prefix and a key, check the value's form and throw FieldError, which
 * health_record_from_json() catches. A key that stored records may lack needs a default there,
 * because member() refuses a missing one.
 */
#include "health/health_record.h"

#include <string_view>

namespace turnora::health {

void apply_report(HealthRecord& record, const model::HealthReport& report, const Now& now) {
    if (report.screen && *report.screen != record.screen) {
        record.screen = *report.screen;
        record.screen_since = now.at;
    }
    if (report.server_ok) {
        record.server_last_success = now.at;
    }
    if (report.server_error) {
        record.server_last_failure = Failure{now.at, *report.server_error};
    }
    if (report.ticket_late) {
        ++record.tickets_late;
    }
    if (report.ticket_issued) {
        // The count rolls over with the first ticket of a new day, not at midnight: a count of 40
        // becomes 0, then 1. Until then the old day and its count stay, which is why tickets_on()
        // compares the day.
        if (record.tickets_day != now.day) {
            record.tickets_day = now.day;
            record.tickets_today = 0;
        }
        ++record.tickets_today;
        ++record.tickets_since_start;
    }
}

void apply_print_outcome(HealthRecord& record, const Status& outcome, TimePoint at) {
    if (outcome) {
        record.print_last_success = at;
    } else {
        record.print_last_failure = Failure{at, outcome.error()};
    }
}

void apply_printer_status(HealthRecord& record, const model::PrinterStatus& status, TimePoint at) {
    // Filled by position, so the order must match PrinterHealth's fields: name, state, reasons,
    // message, checked_at.
    record.printer = PrinterHealth{status.name, std::string(model::state_name(status.state)),
                                   status.reasons, status.message, at};
}

std::uint64_t tickets_on(const HealthRecord& record, const std::string& day) {
    return record.tickets_day == day ? record.tickets_today : 0;
}

namespace {

Json time_json(const std::optional<TimePoint>& at) {
    return at ? Json(utc_text(*at)) : Json(nullptr);
}

Json failure_json(const std::optional<Failure>& failure) {
    if (!failure) {
        return nullptr;
    }
    return Json{{"at", utc_text(failure->at)}, {"text", failure->text}};
}

// Reading: each step throws FieldError naming the field; health_record_from_json
// turns it into the failure text.
struct FieldError {
    // The dotted path and the complaint, for example "server.last_success: not a UTC time".
    std::string text;
};

// Returns a reference into `object`, which must outlive it. A value that is no object at all is
// reported as the missing key, so callers can descend a level without checking first.
const Json& member(const Json& object, std::string_view where, const char* key) {
    if (!object.is_object() || !object.contains(key)) {
        throw FieldError{std::string(where) + key + ": missing"};
    }
    return object.at(key);
}

std::string text_at(const Json& object, std::string_view where, const char* key) {
    const Json& value = member(object, where, key);
    if (!value.is_string()) {
        throw FieldError{std::string(where) + key + ": not a text"};
    }
    return value.get<std::string>();
}

std::uint64_t count_at(const Json& object, std::string_view where, const char* key) {
    const Json& value = member(object, where, key);
    // Accepts unsigned integers, and signed ones from 0 up, before converting to unsigned. -1, 3.0
    // and "3" are refused.
    if (!value.is_number_unsigned() &&
        !(value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
        throw FieldError{std::string(where) + key + ": not a count"};
    }
    return value.get<std::uint64_t>();
}

TimePoint time_at(const Json& object, std::string_view where, const char* key) {
    const auto at = parse_utc_text(text_at(object, where, key));
    if (!at) {
        throw FieldError{std::string(where) + key + ": not a UTC time"};
    }
    return *at;
}

std::optional<TimePoint> optional_time_at(const Json& object, std::string_view where,
                                          const char* key) {
    // The key must be there even when there is no time: null reads as none, a missing key fails.
    if (member(object, where, key).is_null()) {
        return std::nullopt;
    }
    return time_at(object, where, key);
}

std::optional<Failure> failure_at(const Json& object, std::string_view where, const char* key) {
    const Json& value = member(object, where, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    // The path grows by one level: "server." and "last_failure" give "server.last_failure.", so a
    // gap inside reads "server.last_failure.at: missing".
    const std::string inner = std::string(where) + key + ".";
    return Failure{time_at(value, inner, "at"), text_at(value, inner, "text")};
}

// Null gives none, which is how to_json() writes a printer not yet checked; any other value must
// hold all the fields. The state is taken as whatever text it is, and an empty list of reasons is
// accepted.
std::optional<PrinterHealth> printer_at(const Json& object) {
    const Json& value = member(object, "", "printer");
    if (value.is_null()) {
        return std::nullopt;
    }
    PrinterHealth printer;
    printer.name = text_at(value, "printer.", "name");
    printer.state = text_at(value, "printer.", "state");
    printer.message = text_at(value, "printer.", "message");
    printer.checked_at = time_at(value, "printer.", "checked_at");
    const Json& reasons = member(value, "printer.", "reasons");
    if (!reasons.is_array()) {
        throw FieldError{"printer.reasons: not a list"};
    }
    for (const Json& reason : reasons) {
        if (!reason.is_string()) {
            throw FieldError{"printer.reasons: not a list of texts"};
        }
        printer.reasons.push_back(reason.get<std::string>());
    }
    return printer;
}

}  // namespace

Json to_json(const HealthRecord& record) {
    Json printer = nullptr;
    if (record.printer) {
        printer = Json{{"name", record.printer->name},
                       {"state", record.printer->state},
                       {"reasons", record.printer->reasons},
                       {"message", record.printer->message},
                       {"checked_at", utc_text(record.printer->checked_at)}};
    }
    Json screen = nullptr;
    // An empty name is written as a null screen, so the name and its time appear or vanish
    // together.
    if (!record.screen.empty()) {
        screen = Json{{"name", record.screen}, {"since", time_json(record.screen_since)}};
    }
    // A braced list whose elements are all pairs starting with a text becomes a JSON object, hence
    // the double braces around the server, tickets and print groups.
    return Json{
        {"version", record.version},
        {"pid", record.pid},
        {"started_at", utc_text(record.started_at)},
        {"alive_at", utc_text(record.alive_at)},
        {"screen", std::move(screen)},
        {"server",
         {{"last_success", time_json(record.server_last_success)},
          {"last_failure", failure_json(record.server_last_failure)}}},
        {"tickets",
         {{"day", record.tickets_day},
          {"today", record.tickets_today},
          {"since_start", record.tickets_since_start},
          {"late", record.tickets_late}}},
        {"print",
         {{"last_success", time_json(record.print_last_success)},
          {"last_failure", failure_json(record.print_last_failure)}}},
        {"printer", std::move(printer)},
    };
}

Result<HealthRecord> health_record_from_json(const Json& json) {
    try {
        if (!json.is_object()) {
            throw FieldError{"not a JSON object"};
        }
        // Filled field by field but returned only when every step has passed: the first FieldError
        // discards it.
        HealthRecord record;
        record.version = text_at(json, "", "version");
        const Json& pid = member(json, "", "pid");
        if (!pid.is_number_integer()) {
            throw FieldError{"pid: not a number"};
        }
        record.pid = pid.get<std::int64_t>();
        record.started_at = time_at(json, "", "started_at");
        // A record written before the kiosk kept a heartbeat.
        record.alive_at =
            json.contains("alive_at") ? time_at(json, "", "alive_at") : record.started_at;
        // A null screen leaves the name empty, which to_json() turns back into null.
        if (const Json& screen = member(json, "", "screen"); !screen.is_null()) {
            record.screen = text_at(screen, "screen.", "name");
            record.screen_since = optional_time_at(screen, "screen.", "since");
        }
        const Json& server = member(json, "", "server");
        record.server_last_success = optional_time_at(server, "server.", "last_success");
        record.server_last_failure = failure_at(server, "server.", "last_failure");
        const Json& tickets = member(json, "", "tickets");
        record.tickets_day = text_at(tickets, "tickets.", "day");
        record.tickets_today = count_at(tickets, "tickets.", "today");
        record.tickets_since_start = count_at(tickets, "tickets.", "since_start");
        // Without this key the count is 0, but a key with a wrong value still fails. The reads
        // above have already shown that `tickets` is an object.
        record.tickets_late = tickets.contains("late") ? count_at(tickets, "tickets.", "late") : 0;
        const Json& print = member(json, "", "print");
        record.print_last_success = optional_time_at(print, "print.", "last_success");
        record.print_last_failure = failure_at(print, "print.", "last_failure");
        record.printer = printer_at(json);
        return Result<HealthRecord>::ok(std::move(record));
    } catch (const FieldError& error) {
        return Result<HealthRecord>::fail(error.text);
    }
}

}  // namespace turnora::health
