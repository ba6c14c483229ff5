#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/cups_scheduler.h"
#include "platform/process.h"
#include "platform/windows/winspool.h"

namespace turnora::testing {

// A Windows spooler that records every call, in order, into `calls`, and
// refuses the step named in `refuse` ("open", "start_document", "start_page",
// "write", "end_page", "end_document").
// "state" makes GetPrinterW refuse.
struct RecordingWinspool final : platform::Winspool {
    std::vector<std::string> calls;
    std::string refuse;
    std::optional<std::size_t> written_count;     // what write() reports; all by default
    platform::SpoolerPrinterState printer_state;  // what state() reports
    std::optional<std::string> default_name;      // what default_printer() reports

    std::unique_ptr<platform::WinspoolPrinter> open(std::string_view name) override;
    std::optional<std::string> default_printer() override {
        calls.emplace_back("default_printer");
        return default_name;
    }
    void reset() {
        calls.clear();
        refuse.clear();
        written_count.reset();
    }
};

// A runner that records the commands and answers with `outcome`, or fails to
// start with `start_error` when that is set.
struct ScriptedRunner final : platform::ProcessRunner {
    std::vector<platform::Command> commands;
    std::vector<std::chrono::milliseconds> bounds;
    std::optional<std::string> start_error;
    platform::ProcessOutcome outcome;

    void reset() {
        commands.clear();
        bounds.clear();
        start_error.reset();
        outcome = {};
    }

    Result<platform::ProcessOutcome> run(const platform::Command& command,
                                         std::chrono::milliseconds bound) override {
        commands.push_back(command);
        bounds.push_back(bound);
        if (start_error) {
            return Result<platform::ProcessOutcome>::fail(*start_error);
        }
        return Result<platform::ProcessOutcome>::ok(outcome);
    }
};

// A CUPS scheduler that answers with `listing`, `job`, `state` and `lookup`,
// and records each job as "QUEUE TITLE SIZE", each state asked for as the
// queue's name ("(default)" for none), and the bounds it was given.
struct ScriptedScheduler final : platform::CupsScheduler {
    platform::QueueListing listing;
    platform::RawJobOutcome job;
    platform::QueueState state;
    platform::JobLookup lookup;
    std::vector<std::string> jobs;
    std::vector<std::string> states_asked;
    std::vector<std::chrono::milliseconds> bounds;

    platform::QueueListing list_queues() override { return listing; }
    platform::RawJobOutcome print_raw_job(std::string_view queue, std::string_view title,
                                          std::span<const std::uint8_t> bytes,
                                          std::chrono::milliseconds bound) override {
        jobs.push_back(std::string(queue) + " " + std::string(title) + " " +
                       std::to_string(bytes.size()));
        bounds.push_back(bound);
        return job;
    }
    platform::QueueState queue_state(const std::optional<std::string>& queue,
                                     std::chrono::milliseconds bound) override {
        states_asked.push_back(queue.value_or("(default)"));
        bounds.push_back(bound);
        return state;
    }
    platform::JobLookup job_state(int /*job_id*/, std::chrono::milliseconds /*bound*/) override {
        return lookup;
    }
};

}  // namespace turnora::testing
