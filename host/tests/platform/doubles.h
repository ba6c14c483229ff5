#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <map>

#include "platform/direct_print_system.h"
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

// A CUPS scheduler that answers with `listing`, `job`, `state`, `lookup`
// (a completed job unless told otherwise) and `unfinished`, and records each
// job as "QUEUE TITLE SIZE", each state asked for as the queue's name
// ("(default)" for none), the bounds of those two requests and each job
// cancelled.
struct ScriptedScheduler final : platform::CupsScheduler {
    platform::QueueListing listing;
    platform::RawJobOutcome job{platform::RawJobOutcome::Outcome::printed, "", 12, ""};
    platform::QueueState state;
    platform::JobLookup lookup{platform::JobLookup::Outcome::found, 9};
    std::optional<std::vector<platform::UnfinishedJob>> unfinished =
        std::vector<platform::UnfinishedJob>{};
    std::vector<std::string> jobs;
    std::vector<std::string> states_asked;
    std::vector<std::chrono::milliseconds> bounds;
    std::vector<int> cancelled;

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
    std::optional<std::vector<platform::UnfinishedJob>> unfinished_jobs(
        const std::string& /*queue*/, std::chrono::milliseconds /*bound*/) override {
        return unfinished;
    }
    bool cancel_job(int job_id, std::chrono::milliseconds /*bound*/) override {
        cancelled.push_back(job_id);
        return true;
    }
};

// Direct printers that answer the status requests with `answers` (none: a
// printer that keeps silent) and record what they are sent and whether each
// job was ended; opening or writing fails with the words given.
struct FakePorts final : platform::DirectPorts {
    std::map<std::string, std::vector<std::uint8_t>> answers;  // name -> DLE EOT 1, 2, 4
    std::map<std::string, std::vector<std::uint8_t>> written;
    std::vector<std::string> usb{"/dev/usb/lp0"};
    std::string refuse_open;  // the system's words when opening fails
    std::string refuse_write;
    std::vector<std::string> opened;
    std::vector<std::string> ended;

    struct Link final : platform::DirectLink {
        FakePorts* ports;
        std::string name;
        Link(FakePorts* p, std::string n) : ports(p), name(std::move(n)) {}
        Status write_all(std::span<const std::uint8_t> bytes,
                         const platform::Deadline& /*deadline*/) override {
            if (!ports->refuse_write.empty()) {
                return Status::fail(ports->refuse_write);
            }
            ports->written[name].assign(bytes.begin(), bytes.end());
            return ok_status();
        }
        std::optional<std::uint8_t> ask(platform::StatusRequest request,
                                        std::chrono::milliseconds /*bound*/) override {
            const auto found = ports->answers.find(name);
            if (found == ports->answers.end()) {
                return std::nullopt;
            }
            const std::size_t at = request == platform::StatusRequest::printer         ? 0
                                   : request == platform::StatusRequest::offline_cause ? 1
                                                                                       : 2;
            return found->second.at(at);
        }
        void end_job(const platform::Deadline& /*deadline*/) override {
            ports->ended.push_back(name);
        }
    };

    Result<std::unique_ptr<platform::DirectLink>> open(
        const platform::DirectAddress& address, std::chrono::milliseconds /*bound*/) override {
        opened.push_back(address.name);
        if (!refuse_open.empty()) {
            return Result<std::unique_ptr<platform::DirectLink>>::fail(address.name + ": " +
                                                                       refuse_open);
        }
        return Result<std::unique_ptr<platform::DirectLink>>::ok(
            std::make_unique<Link>(this, address.name));
    }
    std::vector<std::string> usb_printers() override { return usb; }
};

}  // namespace turnora::testing
