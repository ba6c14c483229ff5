#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/print_system.h"
#include "support/temp_folder.h"

namespace turnora::testing {

// A print system that keeps what it is given (with the file's content as it
// was then), logs one line per print or listing and answers with `answer` /
// `printers` / `condition` (whose name, when empty, is the one asked for).
struct RecordingPrintSystem final : platform::PrintSystem {
    struct Job {
        std::optional<std::string> printer;
        std::string title;
        std::vector<std::uint8_t> bytes;
        std::filesystem::path file;
        std::vector<std::uint8_t> file_content;
    };
    std::vector<Job> jobs;
    Status answer = ok_status();
    Result<std::vector<model::PrinterInfo>> printers =
        Result<std::vector<model::PrinterInfo>>::ok({{"Balcao", true}});
    platform::PrinterCondition condition;
    std::vector<std::optional<std::string>> status_asked;
    int listings = 0;

    Result<std::vector<model::PrinterInfo>> list_printers(const LogSink& log) override {
        ++listings;
        log("[test] listing");
        return printers;
    }
    Status print_raw(const std::optional<std::string>& printer,
                     const platform::RawDocument& document, const LogSink& log) override {
        jobs.push_back({printer,
                        std::string(document.title),
                        {document.bytes.begin(), document.bytes.end()},
                        document.file,
                        read_bytes(document.file)});
        log("[test] printed");
        return answer;
    }
    platform::PrinterCondition printer_status(const std::optional<std::string>& printer) override {
        status_asked.push_back(printer);
        platform::PrinterCondition given = condition;
        if (given.name.empty()) {
            given.name = printer.value_or("Balcao");
        }
        return given;
    }
};

}  // namespace turnora::testing
