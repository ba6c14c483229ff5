/*
 * Judges the facts gathered about a kiosk and renders them as text for people, as JSON and as
 * Prometheus metrics. judge comes first: exit_status and the three renderers take its Verdict and
 * do not judge again. On the way, judge_record and judge_screen append finished sentences to the
 * verdict's problems or warnings, and the kind is set from the problems alone once they are done.
 * The renderers share no state; each builds its own string from the same facts.
 */
#include "health/status_report.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace turnora::health {
namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

// A screen listed here raises no problem however long it is shown. A new screen that serves
// visitors must be added, or judge_screen reports it as a problem.
constexpr std::array<std::string_view, 5> kServingScreens = {"attract", "welcome", "service",
                                                             "priority", "success"};

bool is_serving(std::string_view screen) {
    for (const std::string_view name : kServingScreens) {
        if (name == screen) {
            return true;
        }
    }
    return false;
}

std::string screen_for_people(std::string_view screen) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kNames = {{
        {"attract", "attract loop"},
        {"welcome", "welcome"},
        {"service", "service choice"},
        {"priority", "priority choice"},
        {"success", "ticket issued"},
        {"loading", "loading"},
        {"setup", "setup"},
        {"error", "load error"},
        {"printer_choice", "printer choice"},
    }};
    for (const auto& [name, words] : kNames) {
        if (name == screen) {
            return std::string(words);
        }
    }
    // A screen without an entry is shown under its own name, so a new one still appears in the
    // report.
    return std::string(screen);
}

// A text from the page, a printer or a child process on one line.
std::string one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // The cast matters for UTF-8: where char is signed, the byte 0xC3 is -61 and would pass
        // for a control character. As unsigned it is 195 and is kept. Each control character
        // becomes one space, so the length stays the same.
        out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c);
    }
    return out;
}

std::string when(TimePoint at) {
    return local_time_text(at);
}

std::string failure_words(const Failure& failure) {
    return when(failure.at) + ": " + one_line(failure.text);
}

// The last outcome failed: a failure and no success after it.
bool last_failed(const std::optional<TimePoint>& success, const std::optional<Failure>& failure) {
    // Equal times count as a failure, and so does a failure with no success on record. When
    // neither is set, nothing has been tried and nothing has failed.
    return failure && (!success || failure->at >= *success);
}

long long seconds_between(TimePoint from, TimePoint to) {
    // duration_cast drops the fraction, so 20.9 s counts as 20. When `to` lies before `from`, the
    // result is zero or negative.
    return duration_cast<seconds>(to - from).count();
}

void judge_screen(const HealthRecord& record, TimePoint now, Verdict& verdict) {
    // An empty screen means the page has not reported, so the wait is measured from the start of
    // the kiosk. 59 s is still settling; 60 s is a problem.
    if (record.screen.empty()) {
        const auto quiet = seconds_between(record.started_at, now);
        if (quiet >= kSettlingTime.count()) {
            verdict.problems.push_back("the page has not reported since the kiosk started " +
                                       std::to_string(quiet) + " s ago");
        }
        return;
    }
    if (is_serving(record.screen)) {
        return;
    }
    // Without a screen_since the time shown counts as 0 s, which keeps a loading screen within its
    // settling time.
    const auto shown = record.screen_since ? seconds_between(*record.screen_since, now) : 0;
    if (record.screen == "loading") {
        if (shown >= kSettlingTime.count()) {
            verdict.problems.push_back("loading for " + std::to_string(shown) + " s");
        }
    } else if (record.screen == "setup") {
        verdict.problems.emplace_back("on the setup screen: the kiosk has no access token");
    } else if (record.screen == "error") {
        verdict.problems.emplace_back("on the load-error screen: the unit's data cannot be loaded");
    } else if (record.screen == "printer_choice") {
        verdict.problems.emplace_back("waiting for a printer to be chosen");
    } else {
        verdict.problems.push_back("showing the screen \"" + record.screen + "\"");
    }
}

// "printer Recibo is unavailable (media-empty): A impressora ..."
std::string printer_words(const PrinterHealth& printer) {
    std::string words = "printer " + one_line(printer.name) + " is " + one_line(printer.state);
    if (!printer.reasons.empty()) {
        words += " (";
        for (std::size_t i = 0; i < printer.reasons.size(); ++i) {
            words += (i == 0 ? "" : ", ") + one_line(printer.reasons[i]);
        }
        words += ")";
    }
    if (!printer.message.empty()) {
        words += ": " + one_line(printer.message);
    }
    return words;
}

// The checks do not depend on one another, so one record can add several problems. Their order
// here is the order in which the reader sees them.
void judge_record(const HealthRecord& record, TimePoint now, Verdict& verdict) {
    // With whole seconds and a strict comparison, a heartbeat 20.9 s old still passes and one 21 s
    // old does not.
    if (const auto silent = seconds_between(record.alive_at, now);
        silent > kHeartbeatLimit.count()) {
        verdict.problems.push_back("no sign of life for " + std::to_string(silent) +
                                   " s (heartbeat " + when(record.alive_at) +
                                   "): the kiosk or its page is frozen");
    }
    judge_screen(record, now, verdict);
    // last_failed is true only when the failure is set, which is what allows the dereference
    // below.
    if (last_failed(record.server_last_success, record.server_last_failure)) {
        verdict.problems.push_back("the last request to the central server failed (" +
                                   failure_words(*record.server_last_failure) + ")");
    }
    if (last_failed(record.print_last_success, record.print_last_failure)) {
        verdict.problems.push_back("the last print failed (" +
                                   failure_words(*record.print_last_failure) + ")");
    }
    // A ready printer, or none on record, adds nothing. The state "warning" goes to the warnings
    // and leaves the kiosk healthy; any other state, even an unfamiliar one, is a problem.
    if (record.printer && record.printer->state != "ready") {
        (record.printer->state == "warning" ? verdict.warnings : verdict.problems)
            .push_back(printer_words(*record.printer));
    }
}

std::string last_outcomes(const std::optional<TimePoint>& success,
                          const std::optional<Failure>& failure) {
    return "last success " + (success ? when(*success) : std::string("never")) + "; last failure " +
           (failure ? failure_words(*failure) : std::string("never"));
}

void detail_lines(const HealthRecord& record, const Now& now, std::string& out) {
    const auto line = [&out](std::string_view label, const std::string& text) {
        std::string padded(label);
        // resize pads the label with spaces so that the texts line up: "central server" has 14
        // characters and gets 3 spaces. A label of 17 or more would touch its text or be cut.
        padded.resize(17, ' ');
        out += "  " + padded + text + "\n";
    };
    line("running since", when(record.started_at) + " (pid " + std::to_string(record.pid) + ")");
    if (record.screen.empty()) {
        line("screen", "not reported yet");
    } else {
        line("screen", screen_for_people(record.screen) +
                           (record.screen_since ? ", since " + when(*record.screen_since) : ""));
    }
    line("central server", last_outcomes(record.server_last_success, record.server_last_failure));
    // The clause about late tickets appears only when there are some, which keeps the usual line
    // short.
    line("tickets", std::to_string(tickets_on(record, now.day)) + " today, " +
                        std::to_string(record.tickets_since_start) + " since start" +
                        (record.tickets_late > 0 ? ", " + std::to_string(record.tickets_late) +
                                                       " issued after the page had stopped waiting"
                                                 : ""));
    line("printing", last_outcomes(record.print_last_success, record.print_last_failure));
    if (record.printer) {
        std::string printer = one_line(record.printer->name) + ": " + record.printer->state;
        if (!record.printer->message.empty()) {
            printer += " (" + one_line(record.printer->message) + ")";
        }
        line("printer", printer + ", checked " + when(record.printer->checked_at));
    } else {
        line("printer", "not checked");
    }
    line("heartbeat", when(record.alive_at));
}

// Prometheus label values: backslash, double quote and line feed escaped.
std::string label_value(std::string_view text) {
    // An unescaped quote would end the label value early and make the sample unreadable. For
    // example, a"b\c becomes a\"b\\c, and a line feed becomes a backslash and the letter n.
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string unix_seconds(TimePoint at) {
    // Whole milliseconds avoid the rounding of a floating-point value. 1700000000005 ms splits
    // into 1700000000 and 5, and %03lld pads the rest to give "1700000000.005".
    const long long ms = duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%lld.%03lld", ms / 1000, ms % 1000);
    return text.data();
}

// Collects the exposition text in the order of the calls. A metric's HELP and TYPE lines must come
// before its samples, so call metric once for a name and then sample for each value.
class Exposition {
  public:
    void metric(std::string_view name, std::string_view type, std::string_view help) {
        out_ += "# HELP " + std::string(name) + " " + std::string(help) + "\n# TYPE " +
                std::string(name) + " " + std::string(type) + "\n";
    }
    // The labels arrive already joined and escaped; without them the braces are left out. The name
    // x with the value 1 and the labels a="b" gives the line x{a="b"} 1.
    void sample(std::string_view name, const std::string& value, const std::string& labels = {}) {
        out_ += std::string(name) + (labels.empty() ? "" : "{" + labels + "}") + " " + value + "\n";
    }
    void timestamp(std::string_view name, std::string_view help,
                   const std::optional<TimePoint>& at) {
        // A time that is not known leaves out the whole metric. A sample of 0 would read as a
        // moment in 1970.
        if (at) {
            metric(name, "gauge", help);
            sample(name, unix_seconds(*at));
        }
    }
    [[nodiscard]] const std::string& text() const { return out_; }

  private:
    std::string out_;
};

}  // namespace

Verdict judge(const StatusFacts& facts) {
    Verdict verdict;
    // Returns before looking at the record, which may remain from an earlier run: its old
    // heartbeat would otherwise add a claim that the kiosk is frozen.
    if (!facts.running) {
        verdict.kind = Verdict::Kind::not_running;
        verdict.problems.emplace_back("the kiosk is not running");
        return verdict;
    }
    if (!facts.record) {
        verdict.problems.push_back(facts.record_error.empty()
                                       ? std::string("no health record has been written yet")
                                       : "the health record cannot be read: " + facts.record_error);
    } else {
        judge_record(*facts.record, facts.now.at, verdict);
    }
    // Must follow all the checks, since it reads the problems they added. Warnings do not count.
    verdict.kind = verdict.problems.empty() ? Verdict::Kind::healthy : Verdict::Kind::unhealthy;
    return verdict;
}

int exit_status(const Verdict& verdict) {
    switch (verdict.kind) {
        case Verdict::Kind::healthy:
            return 0;
        case Verdict::Kind::unhealthy:
            return 1;
        case Verdict::Kind::not_running:
            return 3;
    }
    // Reached only when kind holds a value outside the enumeration; it then counts as unhealthy.
    return 1;
}

std::string status_text(const StatusFacts& facts, const Verdict& verdict) {
    const std::string name =
        "Turnora Totem" + (facts.record ? " " + one_line(facts.record->version) : "");
    std::string out;
    switch (verdict.kind) {
        case Verdict::Kind::healthy:
            out = name + ": healthy\n";
            break;
        case Verdict::Kind::unhealthy:
            out = name + ": NOT healthy\n";
            break;
        case Verdict::Kind::not_running:
            out = "Turnora Totem: not running\n";
            break;
    }
    // For a kiosk that is not running, judge's only problem says the same as the headline, so it
    // is not repeated.
    if (verdict.kind != Verdict::Kind::not_running) {
        for (const std::string& problem : verdict.problems) {
            out += "  problem: " + problem + "\n";
        }
    }
    for (const std::string& warning : verdict.warnings) {
        out += "  warning: " + warning + "\n";
    }
    if (facts.record) {
        // Tells the reader that the details below describe a past run and not the present.
        if (verdict.kind == Verdict::Kind::not_running) {
            out += "  its last record:\n";
        }
        detail_lines(*facts.record, facts.now, out);
    }
    return out;
}

std::string status_json(const StatusFacts& facts, const Verdict& verdict) {
    // Every key is present in each report: without a record, tickets_today and record are null, so
    // a tool can tell "unknown" from zero tickets.
    Json out = {
        {"running", facts.running},
        {"healthy", verdict.kind == Verdict::Kind::healthy},
        {"problems", verdict.problems},
        {"warnings", verdict.warnings},
        {"tickets_today", facts.record ? Json(tickets_on(*facts.record, facts.now.day)) : Json()},
        {"record", facts.record ? to_json(*facts.record) : Json()},
    };
    // Error texts may hold bytes that are not valid UTF-8, on which dump throws by default. The
    // replace handler writes U+FFFD for them instead, and the false before it keeps accented
    // letters as they are.
    return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string status_prometheus(const StatusFacts& facts, const Verdict& verdict) {
    Exposition e;
    e.metric("turnora_totem_up", "gauge", "1 when the kiosk is running.");
    e.sample("turnora_totem_up", facts.running ? "1" : "0");
    e.metric("turnora_totem_healthy", "gauge",
             "1 when turnora-ctl status finds the kiosk healthy.");
    e.sample("turnora_totem_healthy", verdict.kind == Verdict::Kind::healthy ? "1" : "0");
    // A record left by a kiosk that has stopped must not be exported as current figures. Only the
    // two metrics above remain, and healthy is then 0, because judge finds a problem in both
    // cases.
    if (!facts.running || !facts.record) {
        return e.text();
    }
    const HealthRecord& r = *facts.record;
    e.metric("turnora_totem_info", "gauge", "The running kiosk's version.");
    // The value is a constant 1; the information is in the label.
    e.sample("turnora_totem_info", "1", "version=\"" + label_value(r.version) + "\"");
    e.metric("turnora_totem_start_time_seconds", "gauge",
             "When the kiosk started, in seconds since the epoch.");
    e.sample("turnora_totem_start_time_seconds", unix_seconds(r.started_at));
    if (!r.screen.empty()) {
        e.metric("turnora_totem_screen", "gauge", "The screen the kiosk shows now.");
        e.sample("turnora_totem_screen", "1", "screen=\"" + label_value(r.screen) + "\"");
    }
    e.metric("turnora_totem_tickets_issued_today", "gauge", "Tickets issued today (local day).");
    e.sample("turnora_totem_tickets_issued_today", std::to_string(tickets_on(r, facts.now.day)));
    e.metric("turnora_totem_tickets_issued_total", "counter",
             "Tickets issued since the kiosk started.");
    e.sample("turnora_totem_tickets_issued_total", std::to_string(r.tickets_since_start));
    e.metric("turnora_totem_tickets_late_total", "counter",
             "Tickets the central server issued after the page had stopped waiting for them.");
    e.sample("turnora_totem_tickets_late_total", std::to_string(r.tickets_late));
    e.timestamp("turnora_totem_heartbeat_timestamp_seconds",
                "When the kiosk's main loop last turned with its page answering.", r.alive_at);
    e.timestamp("turnora_totem_server_last_success_timestamp_seconds",
                "When a request to the central server last succeeded.", r.server_last_success);
    // Only the time of a failure is exported; its text stays in the other two reports. The
    // conditional turns a missing failure into a missing time, which timestamp leaves out.
    e.timestamp("turnora_totem_server_last_failure_timestamp_seconds",
                "When a request to the central server last failed.",
                r.server_last_failure ? std::optional(r.server_last_failure->at) : std::nullopt);
    e.timestamp("turnora_totem_print_last_success_timestamp_seconds",
                "When a ticket was last printed.", r.print_last_success);
    e.timestamp("turnora_totem_print_last_failure_timestamp_seconds",
                "When printing a ticket last failed.",
                r.print_last_failure ? std::optional(r.print_last_failure->at) : std::nullopt);
    if (r.printer) {
        e.metric("turnora_totem_printer_state", "gauge",
                 "The receipt printer's state when last checked, one sample per reason.");
        const std::string labels = "printer=\"" + label_value(r.printer->name) + "\",state=\"" +
                                   label_value(r.printer->state) + "\"";
        // Without reasons there is one sample with no reason label, so the state is still visible.
        // With two reasons the loop writes two samples that differ only in that label.
        if (r.printer->reasons.empty()) {
            e.sample("turnora_totem_printer_state", "1", labels);
        }
        for (const std::string& reason : r.printer->reasons) {
            e.sample("turnora_totem_printer_state", "1",
                     labels + ",reason=\"" + label_value(reason) + "\"");
        }
        e.timestamp("turnora_totem_printer_checked_timestamp_seconds",
                    "When the receipt printer was last checked.", r.printer->checked_at);
    }
    return e.text();
}

}  // namespace turnora::health
