// Our side of the ticket composition benchmark: builds the same ticket N times
// with build_ticket_bytes (logo searched, decoded, trimmed and resampled anew
// every time, QR code drawn as a raster) and prints the time per ticket.
//
// Usage: turnora-bench-compose RESOURCE_DIR TICKET.json ITERATIONS
//   RESOURCE_DIR holds icons/logo.png, as an installed kiosk's resources do.
// Output: "turnora build_ticket_bytes<TAB>ms per ticket<TAB>bytes".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bridge/argument_decoding.h"
#include "common/json.h"
#include "printing/logo_lookup.h"
#include "printing/printing_service.h"

namespace {

// The ticket as print_ticket decodes it.
turnora::bridge::PrintTicketPayload read_ticket(const char* path) {
    std::ifstream in(path);
    auto payload = turnora::bridge::decode_print_ticket_payload(turnora::Json::parse(in));
    if (!payload) {
        std::fprintf(stderr, "%s: %s\n", path, payload.error().c_str());
        std::exit(2);
    }
    return std::move(payload).value();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s RESOURCE_DIR TICKET.json ITERATIONS\n", argv[0]);
        return 2;
    }
    const auto logo_places = turnora::printing::logo_candidates(
        turnora::AppHandle(std::filesystem::path(argv[1]), std::nullopt));
    const auto payload = read_ticket(argv[2]);
    const long iterations = std::strtol(argv[3], nullptr, 10);
    const turnora::LogSink quiet = [](std::string_view) {};

    std::size_t bytes = turnora::printing::build_ticket_bytes(payload, logo_places, quiet).size();
    if (bytes < 3000) {
        std::fprintf(stderr, "the ticket has no logo: is %s/icons/logo.png there?\n", argv[1]);
        return 1;
    }
    for (long i = 0; i < std::min(50L, iterations); ++i) {
        bytes = turnora::printing::build_ticket_bytes(payload, logo_places, quiet).size();
    }
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < iterations; ++i) {
        bytes = turnora::printing::build_ticket_bytes(payload, logo_places, quiet).size();
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    std::printf("turnora build_ticket_bytes\t%.4f\t%zu\n",
                elapsed.count() / static_cast<double>(iterations), bytes);
    return 0;
}
