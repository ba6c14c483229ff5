// Printer health against the real things: a private cupsd with the queues
// Recepcao (the default) and Balcao, a virtual network printer Rede and a
// virtual printer Usb on a pseudo-terminal, all answering DLE EOT as the test
// says (run through scripts/with-cups). The status as one table; direct
// printing to both; what the kiosk's job follower sees of a printer that
// takes no work.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/cups_job_follower.h"
#include "platform/linux/cups_print_system.h"
#include "platform/linux/posix_direct_ports.h"
#include "platform/native.h"
#include "printing/delivery.h"
#include "printing/printing_service.h"
#include "support/capture.h"
#include "support/temp_folder.h"
#include "support/virtual_printers.h"

namespace turnora::printing {
namespace {

using model::PrinterState;
using namespace std::chrono_literals;
using testing::capture_dir;
using testing::next_capture;
using testing::read_bytes;
using testing::set_printer_state;
using testing::TempFolder;
using testing::wait_for;
using Lines = std::vector<std::string>;

// Runs an administration command (cupsdisable, lpadmin, ...) or fails the test.
void admin(const std::string& program, const std::vector<std::string>& arguments) {
    const auto done =
        platform::make_native_process_runner()->run({program, arguments}, std::chrono::seconds(30));
    ASSERT_TRUE(done.is_ok() && done.value().exit_status == 0)
        << program << ": " << (done ? done.value().error : done.error());
}

// A free loopback port that nothing listens on.
int closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class PrinterHealth : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(capture_dir().empty()) << "run through scripts/with-cups";
        set_printer_state("Rede", "");
        set_printer_state("Usb", "");
    }
    PrintingService service() {
        // The pseudo-terminal is a device the operator names in the settings, as a
        // serial printer would be.
        return PrintingService::native([this](std::string_view line) { log.emplace_back(line); },
                                       AppHandle(std::nullopt, std::nullopt),
                                       testing::pty_printer("Usb"),
                                       std::make_shared<model::NoHealthRecord>());
    }

    Lines log;
};

TEST_F(PrinterHealth, StatusOfEveryKindOfPrinter) {
    const std::string rede = testing::tcp_printer("Rede");
    const std::string usb = testing::pty_printer("Usb");
    const std::string nobody = "tcp://127.0.0.1:" + std::to_string(closed_port());
    struct Case {
        std::string what;
        std::function<void()> before;
        std::optional<std::string> printer;
        std::string name;
        PrinterState state;
        Lines reasons;
        std::function<void()> after;
    };
    const std::function<void()> nothing = [] {};
    const std::vector<Case> cases{
        {"a queue that prints", nothing, "Balcao", "Balcao", PrinterState::ready, {}, nothing},
        {"the default destination",
         nothing,
         std::nullopt,
         "Recepcao",
         PrinterState::ready,
         {},
         nothing},
        {"a queue stopped with cupsdisable",
         [] { admin("cupsdisable", {"Balcao"}); },
         "Balcao",
         "Balcao",
         PrinterState::unavailable,
         {"stopped"},
         [] { admin("cupsenable", {"Balcao"}); }},
        {"a queue refusing jobs with cupsreject",
         [] { admin("cupsreject", {"Balcao"}); },
         "Balcao",
         "Balcao",
         PrinterState::unavailable,
         {"not-accepting-jobs"},
         [] { admin("cupsaccept", {"Balcao"}); }},
        {"a queue CUPS does not know",
         nothing,
         "Inexistente",
         "Inexistente",
         PrinterState::unavailable,
         {"unknown-printer"},
         nothing},
        {"a network printer that prints", nothing, rede, rede, PrinterState::ready, {}, nothing},
        {"a network printer out of paper",
         [] { set_printer_state("Rede", "paper-end"); },
         rede,
         rede,
         PrinterState::unavailable,
         {"media-empty"},
         nothing},
        {"a network printer with little paper",
         [] { set_printer_state("Rede", "paper-near-end"); },
         rede,
         rede,
         PrinterState::warning,
         {"media-low"},
         nothing},
        {"a network printer with its cover open",
         [] { set_printer_state("Rede", "cover-open"); },
         rede,
         rede,
         PrinterState::unavailable,
         {"cover-open"},
         nothing},
        {"a network printer offline",
         [] { set_printer_state("Rede", "offline"); },
         rede,
         rede,
         PrinterState::unavailable,
         {"offline"},
         nothing},
        {"a network printer that does not answer",
         [] { set_printer_state("Rede", "silent"); },
         rede,
         rede,
         PrinterState::unavailable,
         {"offline"},
         nothing},
        {"a network printer switched off",
         nothing,
         nobody,
         nobody,
         PrinterState::unavailable,
         {"offline"},
         nothing},
        {"a device printer that prints", nothing, usb, usb, PrinterState::ready, {}, nothing},
        {"a device printer out of paper with its cover open",
         [] { set_printer_state("Usb", "paper-end cover-open"); },
         usb,
         usb,
         PrinterState::unavailable,
         {"cover-open", "media-empty"},
         nothing},
        {"a device name the operator did not give",
         nothing,
         "/dev/tty0",
         "/dev/tty0",
         PrinterState::unavailable,
         {"unknown-printer"},
         nothing},
    };
    const PrintingService printing = service();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_printer_state("Rede", "");
        set_printer_state("Usb", "");
        c.before();
        const auto start = std::chrono::steady_clock::now();
        const model::PrinterStatus status = printing.get_printer_status(c.printer);
        const auto took = std::chrono::steady_clock::now() - start;
        c.after();
        EXPECT_EQ(status.name, c.name);
        EXPECT_EQ(status.state, c.state) << status.message;
        EXPECT_EQ(status.reasons, c.reasons);
        EXPECT_LT(took, 3s) << "the status is bounded in time";
    }
}

TEST_F(PrinterHealth, StatusWithTheSchedulerDown) {
    // libcups reads CUPS_SERVER once per thread: a fresh thread sees the change.
    const std::string server = std::getenv("CUPS_SERVER");
    ::setenv("CUPS_SERVER", "/nonexistent/turnora/cups.sock", 1);
    std::optional<model::PrinterStatus> named;
    std::optional<model::PrinterStatus> unnamed;
    std::thread([&] {
        const PrintingService printing = service();
        named = printing.get_printer_status(std::string("Balcao"));
        unnamed = printing.get_printer_status(std::nullopt);
    }).join();
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    ASSERT_TRUE(named && unnamed);
    EXPECT_EQ(named->state, PrinterState::unavailable);
    EXPECT_EQ(named->reasons, Lines{"scheduler-unreachable"});
    EXPECT_EQ(unnamed->reasons, Lines{"scheduler-unreachable"});
    EXPECT_EQ(unnamed->message, "O serviço de impressão do computador não responde: reinicie-o.");
}

std::vector<std::uint8_t> every_byte_value() {
    std::vector<std::uint8_t> bytes(256);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    // A status request inside the job, as a picture's bits may hold one.
    bytes.insert(bytes.begin() + 100, {0x10, 0x04, 0x01});
    return bytes;
}

TEST_F(PrinterHealth, DirectPrintersGetTheBytesUnchanged) {
    const auto bytes = every_byte_value();
    auto print_system =
        platform::make_native_print_system([](std::string_view) {}, testing::pty_printer("Usb"));
    TempFolder folder;
    for (const auto& [virtual_name, printer] :
         {std::pair{std::string("Rede"), testing::tcp_printer("Rede")},
          std::pair{std::string("Usb"), testing::pty_printer("Usb")}}) {
        SCOPED_TRACE(printer);
        log.clear();
        (void)print_system->printer_status(printer);  // a status request first is no job
        const auto capture = next_capture(virtual_name);
        const Status outcome = deliver_ticket(bytes, 9, printer, *print_system, folder.path(),
                                              [this](std::string_view l) { log.emplace_back(l); });
        ASSERT_TRUE(outcome.is_ok()) << outcome.error();
        ASSERT_TRUE(wait_for(capture));
        EXPECT_EQ(read_bytes(capture), bytes);
        EXPECT_EQ(log.back(),
                  "[print_ticket] sent raw to printer " + printer + " (written 259 bytes)");
    }
}

// A receipt printer switched off behind an enabled queue: the queue accepts
// the job, the scheduler keeps it, and nothing about the queue looks wrong.
// The printer asked itself says so before any ticket; a ticket sent all the
// same fails within its bound and is cancelled, so that it does not print
// later for nobody; once the printer is back, tickets print again.
TEST_F(PrinterHealth, APrinterSwitchedOffBehindItsQueue) {
    const std::string off = "socket://127.0.0.1:" + std::to_string(closed_port());
    admin("lpadmin", {"-p", "Desligada", "-E", "-v", off});
    auto scheduler = std::make_shared<platform::LibcupsScheduler>();
    const LogSink collect = [this](std::string_view line) { log.emplace_back(line); };
    auto follower = std::make_shared<platform::CupsJobFollower>(
        scheduler, collect, platform::JobLedger::Limits{.first_look = 100ms, .longest_gap = 200ms});
    auto cups = std::make_shared<platform::CupsPrintSystem>(
        scheduler, platform::make_native_process_runner(),
        platform::CupsBounds{.reach = 2s, .waiting_after = 1s}, follower,
        std::make_shared<platform::PosixDirectPorts>());
    TempFolder folder;
    const PrintingService printing(
        collect, cups, {}, [&] { return folder.path(); },
        std::make_shared<model::NoHealthRecord>());
    const auto status = [&] { return printing.get_printer_status(std::string("Desligada")); };
    const auto eventually = [&](PrinterState state, const Lines& reasons) {
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        model::PrinterStatus seen = status();
        while ((seen.state != state || seen.reasons != reasons) &&
               std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(50ms);
            seen = status();
        }
        EXPECT_EQ(seen.state, state);
        EXPECT_EQ(seen.reasons, reasons);
    };

    EXPECT_EQ(status().reasons, Lines{"offline"}) << "the printer itself is asked";

    model::PrintTicketPayload payload;
    payload.printer_name = "Desligada";
    payload.ticket_id = 51;
    payload.ticket_label = "A051";
    const Status printed = printing.print_ticket(payload);
    ASSERT_FALSE(printed.is_ok());
    EXPECT_EQ(printed.error(),
              "Erro ao imprimir: a impressora Desligada não recebeu a senha em 2 s");
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& l) {
                               return l.ends_with(
                                   "on Desligada not printed in time and cancelled "
                                   "(offline), so that it does not print later "
                                   "for nobody");
                           }),
              log.end());
    const auto left = scheduler->unfinished_jobs("Desligada", 2s);
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->empty()) << "the ticket given up on is not kept";
    eventually(PrinterState::unavailable, {"offline", "job-canceled"});

    // The printer is back: the kiosk sees it, the next ticket prints, and the
    // failure is gone.
    admin("lpadmin",
          {"-p", "Desligada", "-v", "socket://127.0.0.1:" + testing::printer_port("Rede")});
    eventually(PrinterState::warning, {"job-canceled"});
    const auto capture = next_capture("Rede");
    payload.ticket_id = 52;
    const Status again = printing.print_ticket(payload);
    ASSERT_TRUE(again.is_ok()) << again.error();
    ASSERT_TRUE(wait_for(capture));
    eventually(PrinterState::ready, {});
    admin("lpadmin", {"-x", "Desligada"});
}

// A receipt printer switched off behind a USB queue: nothing can ask it, and
// its queue looks well. The first ticket fails within its bound; it is
// cancelled and a printer check that prints nothing waits in its place, so
// that this kiosk and any other reader of the queue see at once that the
// printer takes no work. Once the printer is back (here: the queue sent to a
// printer that prints) the check is taken and the printer is ready again,
// and the ticket given up on never prints.
TEST_F(PrinterHealth, APrinterSwitchedOffBehindAQueueNothingCanAsk) {
    admin("lpadmin", {"-p", "Apagada", "-E", "-v", "usb://EPSON/TM-T20?serial=turnora-test"});
    auto scheduler = std::make_shared<platform::LibcupsScheduler>();
    const LogSink collect = [this](std::string_view line) { log.emplace_back(line); };
    const auto cups = [&] {
        return std::make_shared<platform::CupsPrintSystem>(
            scheduler, platform::make_native_process_runner(),
            platform::CupsBounds{.reach = 2s, .waiting_after = 1s}, nullptr,
            std::make_shared<platform::PosixDirectPorts>());
    };
    TempFolder folder;
    const PrintingService kiosk(
        collect, cups(), {}, [&] { return folder.path(); },
        std::make_shared<model::NoHealthRecord>());
    const PrintingService another_reader(
        collect, cups(), {}, [&] { return folder.path(); },
        std::make_shared<model::NoHealthRecord>());
    const auto status = [&] { return another_reader.get_printer_status(std::string("Apagada")); };
    EXPECT_EQ(status().state, PrinterState::ready) << "nothing tells yet";

    model::PrintTicketPayload payload;
    payload.printer_name = "Apagada";
    payload.ticket_id = 61;
    payload.ticket_label = "A061";
    const Status printed = kiosk.print_ticket(payload);
    ASSERT_FALSE(printed.is_ok());
    EXPECT_EQ(printed.error(), "Erro ao imprimir: a impressora Apagada não recebeu a senha em 2 s");
    const auto left = scheduler->unfinished_jobs("Apagada", 2s);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1U);
    EXPECT_EQ(left->front().name, "Turnora Printer Check");
    const model::PrinterStatus seen = status();
    EXPECT_EQ(seen.state, PrinterState::unavailable);
    EXPECT_EQ(seen.reasons, Lines{"jobs-waiting"});

    const auto capture = next_capture("Rede");
    admin("lpadmin",
          {"-p", "Apagada", "-v", "socket://127.0.0.1:" + testing::printer_port("Rede")});
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (status().state != PrinterState::ready && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_EQ(status().state, PrinterState::ready);
    // The check itself may have reached the printer (ESC @ alone), or have
    // been cancelled once the printer answered; the ticket never does.
    std::this_thread::sleep_for(2s);
    if (std::filesystem::exists(capture)) {
        EXPECT_EQ(read_bytes(capture), (std::vector<std::uint8_t>{0x1B, 0x40}));
        EXPECT_FALSE(std::filesystem::exists(next_capture("Rede"))) << "nothing else printed";
    }
    admin("lpadmin", {"-x", "Apagada"});
}

}  // namespace
}  // namespace turnora::printing
