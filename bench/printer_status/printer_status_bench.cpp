// get_printer_status for a CUPS queue and for a direct network printer that
// answers, against `lpstat -p QUEUE` for the same queue, in one run. Runs
// inside scripts/with-cups (a queue and a virtual printer without a queue).
//
//   printer_status_bench QUEUE DIRECT_NAME RUNS
//
// get_printer_status runs in this process, as in the kiosk; lpstat is started
// as a process for each call, as a script or a monitoring tool would ask.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../lib/timing.h"
#include "common/app_handle.h"
#include "platform/linux/posix_process.h"
#include "printing/printing_service.h"

namespace {

using turnora::bench::Clock;
using turnora::bench::median;
using turnora::bench::ms_since;

}  // namespace

int main(int argc, char** argv) {
    const char* captures = std::getenv("TURNORA_VIRTUAL_PRINTER_DIR");
    if (argc != 4 || captures == nullptr) {
        std::fputs(
            "usage (inside scripts/with-cups): printer_status_bench QUEUE DIRECT_NAME RUNS\n",
            stderr);
        return 2;
    }
    const std::string queue = argv[1];
    std::string port;
    std::ifstream(std::filesystem::path(captures) / (std::string(argv[2]) + ".port")) >> port;
    const std::string direct = "tcp://127.0.0.1:" + port;
    const int runs = std::max(1, std::atoi(argv[3]));

    const turnora::printing::PrintingService service = turnora::printing::PrintingService::native(
        [](std::string_view) {}, turnora::AppHandle(std::nullopt, std::nullopt), {},
        std::make_shared<turnora::model::NoHealthRecord>());
    turnora::platform::PosixProcessRunner runner;
    const auto status_once = [&](const std::string& printer) {
        const auto start = Clock::now();
        const auto status = service.get_printer_status(printer);
        const double ms = ms_since(start);
        if (status.state != turnora::model::PrinterState::ready) {
            std::fprintf(stderr, "get_printer_status %s: %s\n", printer.c_str(),
                         status.message.c_str());
            std::exit(1);
        }
        return ms;
    };
    const auto lpstat_once = [&] {
        const auto start = Clock::now();
        const auto outcome = runner.run({"lpstat", {"-p", queue}}, std::chrono::seconds(60));
        const double ms = ms_since(start);
        if (!outcome || outcome.value().exit_status != 0) {
            std::fprintf(stderr, "lpstat failed: %s\n",
                         outcome ? outcome.value().error.c_str() : outcome.error().c_str());
            std::exit(1);
        }
        return ms;
    };

    for (int i = 0; i < 3; ++i) {  // warm-up: connections, page cache, the scheduler
        status_once(queue);
        status_once(direct);
        lpstat_once();
    }
    std::vector<double> cups;
    std::vector<double> printer;
    std::vector<double> peer;
    for (int i = 0; i < runs; ++i) {
        // Each round in another order, so that none always follows another.
        const int first = i % 3;
        for (int k = 0; k < 3; ++k) {
            switch ((first + k) % 3) {
                case 0:
                    cups.push_back(status_once(queue));
                    break;
                case 1:
                    printer.push_back(status_once(direct));
                    break;
                default:
                    peer.push_back(lpstat_once());
                    break;
            }
        }
    }
    const double lpstat_median = median(peer);
    std::printf("%d calls each\n", runs);
    std::printf("  get_printer_status %-24s median %7.2f ms  min %7.2f ms  (target < 5 ms)\n",
                queue.c_str(), median(cups), *std::min_element(cups.begin(), cups.end()));
    std::printf("  get_printer_status %-24s median %7.2f ms  min %7.2f ms  (target < 20 ms)\n",
                direct.c_str(), median(printer), *std::min_element(printer.begin(), printer.end()));
    std::printf("  lpstat -p %-33s median %7.2f ms  min %7.2f ms\n", queue.c_str(), lpstat_median,
                *std::min_element(peer.begin(), peer.end()));
    std::printf("ratio get_printer_status (CUPS) / lpstat: %.3fx\n", median(cups) / lpstat_median);
    std::printf("ratio get_printer_status (direct) / lpstat: %.3fx\n",
                median(printer) / lpstat_median);
    return 0;
}
