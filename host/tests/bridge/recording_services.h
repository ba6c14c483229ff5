#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/commands.h"
#include "printing/recording_print_system.h"
#include "support/temp_folder.h"

namespace turnora::testing {

// A token store in memory that remembers what it was asked.
struct RecordingTokens final : token::TokenStore {
    std::optional<std::string> stored = "tok-1";
    std::vector<std::string> calls;

    Result<std::optional<std::string>> get() override {
        calls.emplace_back("get");
        return Result<std::optional<std::string>>::ok(stored);
    }
    Status save(const std::string& token) override {
        calls.emplace_back("save");
        stored = token;
        return ok_status();
    }
    Status remove() override {
        calls.emplace_back("remove");
        stored.reset();
        return ok_status();
    }
};

struct RecordingSpeaker final : speech::Speaker {
    std::vector<std::string> said;
    std::vector<VisitorLanguage> languages;
    void say(std::string text, VisitorLanguage language) override {
        said.push_back(std::move(text));
        languages.push_back(language);
    }
    bool wait_until_quiet(std::chrono::milliseconds /*limit*/) override { return true; }
};

// Keeps every event the services tell it.
struct RecordingHealth final : model::HealthEvents {
    std::vector<model::PrinterStatus> printers;
    std::vector<Status> prints;
    std::vector<model::HealthReport> reports;

    void printer_checked(const model::PrinterStatus& status) override {
        printers.push_back(status);
    }
    void ticket_printed(const Status& outcome) override { prints.push_back(outcome); }
    void page_reported(const model::HealthReport& report) override { reports.push_back(report); }
};

// The commands' services with every effect recorded: a printing service over
// a recording print system (tickets land in a throw-away folder), a token
// store in memory, a speaker that only listens, and the health events kept.
struct RecordingServices {
    std::shared_ptr<RecordingPrintSystem> print_system = std::make_shared<RecordingPrintSystem>();
    std::shared_ptr<RecordingHealth> health = std::make_shared<RecordingHealth>();
    TempFolder tickets;
    std::vector<std::string> log;
    printing::PrintingService printing{[this](std::string_view line) { log.emplace_back(line); },
                                       print_system,
                                       {},
                                       [this] { return tickets.path(); },
                                       health};
    RecordingTokens tokens;
    RecordingSpeaker speaker;
    std::vector<std::pair<LogLevel, std::string>> page_lines;
    health::PageLog page_log{
        [this](LogLevel level, std::string_view line) { page_lines.emplace_back(level, line); }};

    bridge::Services services() { return {printing, tokens, &speaker, *health, page_log}; }
    // Whether any service was reached at all.
    [[nodiscard]] bool untouched() const {
        return print_system->jobs.empty() && print_system->status_asked.empty() &&
               print_system->listings == 0 && tokens.calls.empty() && speaker.said.empty() &&
               health->reports.empty() && page_lines.empty();
    }
};

}  // namespace turnora::testing
