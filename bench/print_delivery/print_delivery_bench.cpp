// print_ticket to the last byte at a virtual receipt printer, against
// `lp -d NAME -o raw FILE` of the same bytes, both measured in one run until
// the printer has received the whole job. Runs inside scripts/with-cups.
//
//   print_delivery_bench PRINTER RUNS
//
// print_ticket runs in this process, as in the kiosk (the host is already
// running when a ticket is printed): composition with the logo decoded and
// scaled anew, the ticket file, the raw CUPS job. lp is started as a process
// for each job, as a script or an operator would print the ticket file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../lib/timing.h"
#include "platform/files.h"
#include "platform/linux/posix_process.h"
#include "platform/native.h"
#include "printing/logo_lookup.h"
#include "printing/printing_service.h"

namespace {

using turnora::bench::Clock;
using turnora::bench::median;
using turnora::bench::ms_since;
namespace fs = std::filesystem;

std::vector<char> read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Capture {
  public:
    explicit Capture(fs::path folder) : folder_(std::move(folder)) {}
    // Waits for the next job's file and gives its bytes.
    std::vector<char> next() {
        ++jobs_;
        std::string name = std::to_string(jobs_);
        name.insert(0, 4 - std::min<std::size_t>(4, name.size()), '0');
        const fs::path file = folder_ / (name + ".bin");
        const auto give_up = Clock::now() + std::chrono::seconds(60);
        while (!fs::exists(file)) {
            if (Clock::now() > give_up) {
                std::fprintf(stderr, "job %d never arrived\n", jobs_);
                std::exit(1);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return read_file(file);
    }

  private:
    fs::path folder_;
    int jobs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::getenv("TURNORA_VIRTUAL_PRINTER_DIR") == nullptr) {
        std::fputs("usage (inside scripts/with-cups): print_delivery_bench PRINTER RUNS\n", stderr);
        return 2;
    }
    const std::string printer = argv[1];
    const int runs = std::max(1, std::atoi(argv[2]));
    Capture capture(fs::path(std::getenv("TURNORA_VIRTUAL_PRINTER_DIR")) / printer);

    turnora::model::PrintTicketPayload payload;
    payload.printer_name = printer;
    payload.ticket_id = 900001;
    payload.ticket_number = 127;
    payload.ticket_label = "P127";
    payload.service_name = "Emissão de Documentos e Certidões";
    payload.service_color = "#1F6FEB";
    payload.priority_name = "Preferencial";
    payload.unit_name = "Unidade Centro — Atendimento ao Cidadão";
    payload.workspace_name = "Prefeitura Municipal";
    payload.created_at = "2026-12-17T10:30:00-03:00";
    payload.tracking_url =
        "https://fila.example.org/acompanhar/9f3c2a7b-1d4e-4b8a-9c61-0e5d2f7a8b3c";

    const fs::path ticket_file = turnora::platform::ticket_folder() / "ticket_900001.bin";
    const auto logo_places = turnora::printing::logo_candidates(turnora::AppHandle::discover());
    const turnora::printing::PrintingService service(
        [](std::string_view) {},
        turnora::platform::make_native_print_system([](std::string_view) {}, {}), logo_places,
        turnora::platform::ticket_folder, std::make_shared<turnora::model::NoHealthRecord>());
    turnora::platform::PosixProcessRunner runner;
    const turnora::platform::Command lp{"lp", {"-d", printer, "-o", "raw", ticket_file.string()}};

    std::vector<double> ours_returned;  // until the call returned, for reading the results
    std::vector<double> lp_returned;
    const auto ours_once = [&] {
        const auto start = Clock::now();
        const auto outcome = service.print_ticket(payload);
        if (!outcome) {
            std::fprintf(stderr, "print_ticket: %s\n", outcome.error().c_str());
            std::exit(1);
        }
        ours_returned.push_back(ms_since(start));
        const auto bytes = capture.next();
        const double ms = ms_since(start);
        if (bytes != read_file(ticket_file)) {
            std::fputs("print_ticket: the printer received other bytes\n", stderr);
            std::exit(1);
        }
        return ms;
    };
    const auto lp_once = [&] {
        const auto start = Clock::now();
        const auto outcome = runner.run(lp, std::chrono::seconds(60));
        if (!outcome || outcome.value().exit_status != 0) {
            std::fprintf(stderr, "lp failed: %s\n",
                         outcome ? outcome.value().error.c_str() : outcome.error().c_str());
            std::exit(1);
        }
        lp_returned.push_back(ms_since(start));
        const auto bytes = capture.next();
        const double ms = ms_since(start);
        if (bytes != read_file(ticket_file)) {
            std::fputs("lp: the printer received other bytes\n", stderr);
            std::exit(1);
        }
        return ms;
    };

    for (int i = 0; i < 3; ++i) {  // warm-up: connections, page cache, the scheduler
        ours_once();
        lp_once();
    }
    std::vector<double> ours;
    std::vector<double> peer;
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first so that neither always follows the other.
        if (i % 2 == 0) {
            ours.push_back(ours_once());
            peer.push_back(lp_once());
        } else {
            peer.push_back(lp_once());
            ours.push_back(ours_once());
        }
    }
    std::vector<double> composing;  // the ticket alone, for reading the results
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const auto bytes =
            turnora::printing::build_ticket_bytes(payload, logo_places, [](std::string_view) {});
        composing.push_back(ms_since(start) + 0 * static_cast<double>(bytes.size()));
    }
    const double ours_median = median(ours);
    const double lp_median = median(peer);
    std::printf("ticket: %zu bytes, %d runs each, to the last byte at the virtual printer\n",
                read_file(ticket_file).size(), runs);
    std::printf(
        "  print_ticket (in process)  median %7.2f ms  min %7.2f ms  (returned: median %.2f ms)\n",
        ours_median, *std::min_element(ours.begin(), ours.end()), median(ours_returned));
    std::printf(
        "  lp -d %s -o raw FILE  median %7.2f ms  min %7.2f ms  (returned: median %.2f ms)\n",
        printer.c_str(), lp_median, *std::min_element(peer.begin(), peer.end()),
        median(lp_returned));
    std::printf("  (composing the ticket alone: median %.2f ms)\n", median(composing));
    std::printf("ratio print_ticket / lp: %.2fx (target <= 0.50x)\n", ours_median / lp_median);
    return 0;
}
