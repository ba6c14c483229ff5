// Our side of the ticket composition benchmark: builds the same ticket N times
// as print_ticket does (the logo looked up for every ticket, its block made
// once per change of the file, the QR code drawn as a raster) and prints the
// time per ticket; then the same with the logo block made anew for every
// ticket, as a kiosk without the cache would.
//
// Usage: turnora-bench-compose LOGO.png TICKET.json ITERATIONS [--made-once-only]
// Output: "name<TAB>ms per ticket<TAB>bytes", one line a variant.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge/argument_decoding.h"
#include "common/json.h"
#include "printing/logo_cache.h"
#include "printing/printing_service.h"
#include "ticket/ticket_document.h"

namespace {

// The ticket as print_ticket decodes it.
turnora::model::PrintTicketPayload read_ticket(const char* path) {
    std::ifstream in(path);
    auto payload = turnora::bridge::decode_print_ticket_payload(turnora::Json::parse(in));
    if (!payload) {
        std::fprintf(stderr, "%s: %s\n", path, payload.error().c_str());
        std::exit(2);
    }
    return std::move(payload).value();
}

// The cache keeps a block only for a file that has not changed for a moment
// (a fresh file may change again with the same stamp): a logo written just
// before the run is given that moment, as an installed one has long had.
void wait_until_settled(const std::filesystem::path& logo) {
    while (true) {
        const auto stamp = turnora::platform::file_stamp(logo);
        const std::int64_t since = turnora::printing::LogoCache::system_clock_ns() -
                                   (stamp ? std::max(stamp->modified_ns, stamp->changed_ns) : 0);
        if (since > turnora::printing::LogoCache::kSettledAfterNs) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void measure(const char* name, long iterations, const std::function<std::size_t()>& ticket) {
    std::size_t bytes = 0;
    for (long i = 0; i < std::min(50L, iterations); ++i) {
        bytes = ticket();
    }
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < iterations; ++i) {
        bytes = ticket();
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    std::printf("%s\t%.4f\t%zu\n", name, elapsed.count() / static_cast<double>(iterations), bytes);
}

}  // namespace

int main(int argc, char** argv) {
    const bool made_once_only = argc == 5 && std::string_view(argv[4]) == "--made-once-only";
    if (argc != 4 && !made_once_only) {
        std::fprintf(stderr, "usage: %s LOGO.png TICKET.json ITERATIONS [--made-once-only]\n",
                     argv[0]);
        return 2;
    }
    const std::vector<std::filesystem::path> logo_places = {argv[1]};
    const auto payload = read_ticket(argv[2]);
    const long iterations = std::strtol(argv[3], nullptr, 10);
    const turnora::LogSink quiet = [](std::string_view) {};

    if (turnora::printing::build_ticket_bytes(payload, logo_places, quiet).size() < 3000) {
        std::fprintf(stderr, "the ticket has no logo: is %s a PNG?\n", argv[1]);
        return 1;
    }
    wait_until_settled(logo_places.front());
    turnora::printing::LogoCache cache(quiet);
    measure("turnora print_ticket (logo block made once)", iterations, [&] {
        return turnora::ticket::compose_ticket_bytes(payload, cache.block_for(logo_places), quiet)
            .size();
    });
    if (made_once_only) {
        return 0;
    }
    measure("turnora, logo block made anew each ticket", iterations, [&] {
        return turnora::printing::build_ticket_bytes(payload, logo_places, quiet).size();
    });
    return 0;
}
