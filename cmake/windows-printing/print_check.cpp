// turnora-print-check: this machine's print system and the printing service's
// delivery, without the kiosk.
//   turnora-print-check list
//   turnora-print-check status [PRINTER]
//   turnora-print-check print TICKET_ID FILE [PRINTER]
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/native.h"
#include "printing/delivery.h"

namespace {

// Serves as the log sink for the print system and the delivery. The length goes to fwrite because
// a string_view need not end in a null byte.
void to_stderr(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

// Returns 2 so that callers can pass it straight on as the exit status; failures of the work
// itself give 1.
int usage() {
    std::fputs(
        "usage: turnora-print-check list\n"
        "       turnora-print-check status [PRINTER]\n"
        "       turnora-print-check print TICKET_ID FILE [PRINTER]\n",
        stderr);
    return 2;
}

int list(turnora::platform::PrintSystem& print_system) {
    const auto printers = print_system.list_printers(to_stderr);
    if (!printers) {
        to_stderr(printers.error());
        return 1;
    }
    for (const auto& printer : printers.value()) {
        std::printf("%s%s\n", printer.name.c_str(), printer.is_default ? " (default)" : "");
    }
    return 0;
}

int status(turnora::platform::PrintSystem& print_system, const std::vector<std::string>& args) {
    // The program name stays at index 0 and the subcommand at 1, so the optional printer is at 2.
    const std::optional<std::string> printer =
        args.size() > 2 ? std::optional<std::string>(args[2]) : std::nullopt;
    const turnora::platform::PrinterCondition condition = print_system.printer_status(printer);
    std::printf("%s:", condition.name.c_str());
    for (const std::string& reason : condition.reasons) {
        std::printf(" %s", reason.c_str());
    }
    // The reasons alone decide the outcome: none prints "ready" and exits 0, one or more exit 1.
    std::printf("%s\n", condition.reasons.empty() ? " ready" : "");
    return condition.reasons.empty() ? 0 : 1;
}

int print(turnora::platform::PrintSystem& print_system, const std::vector<std::string>& args) {
    std::uint64_t ticket_id = 0;
    try {
        // stoull throws when the text does not begin with a number or the value is out of range;
        // both end in the usage text.
        ticket_id = std::stoull(args[2]);
    } catch (const std::exception&) {
        return usage();
    }
    // Binary mode matters on Windows, where text mode would turn CR LF into LF and take byte 0x1A
    // as the end of the file.
    std::ifstream in(args[3], std::ios::binary);
    if (!in) {
        to_stderr("cannot read " + args[3]);
        return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    const std::optional<std::string> printer =
        args.size() > 4 ? std::optional<std::string>(args[4]) : std::nullopt;
    const turnora::Status outcome = turnora::printing::deliver_ticket(
        bytes, ticket_id, printer, print_system, turnora::platform::ticket_folder(), to_stderr);
    if (!outcome) {
        to_stderr(outcome.error());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    const auto print_system = turnora::platform::make_native_print_system(to_stderr, {});
    if (args.size() == 2 && args[1] == "list") {
        return list(*print_system);
    }
    if ((args.size() == 2 || args.size() == 3) && args[1] == "status") {
        return status(*print_system, args);
    }
    // print() indexes args unchecked, so this count is its precondition: it reads args[2] and
    // args[3], and args[4] only when there are five.
    if ((args.size() == 4 || args.size() == 5) && args[1] == "print") {
        return print(*print_system, args);
    }
    return usage();
}
