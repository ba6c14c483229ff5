// The Windows print system against the private cupsd of scripts/with-cups:
// under Wine its queues Recepcao (the default) and Balcao are Windows
// printers whose jobs reach virtual receipt printers. The listing and the
// shell print fallback go through PowerShell, which Wine only stubs: their
// tests use doubles (host/tests/platform). The printers' status comes from
// the spooler (GetPrinterW level 2, GetDefaultPrinterW).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "platform/native.h"
#include "printing/delivery.h"
#include "printing/logo_lookup.h"
#include "printing/printing_service.h"
#include "support.h"

namespace turnora::printing {
namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// An empty path means that the variable is not set; the fixture's `SetUp` stops the test then.
std::filesystem::path capture_dir() {
    return testing::folder_from_environment("TURNORA_VIRTUAL_PRINTER_DIR");
}

// The file that the next job for virtual printer `name` arrives in, whole.
std::filesystem::path next_capture(const std::string& name) {
    // Jobs are numbered from 1 in the printer's own folder, so the next number is the count of
    // ".bin" files plus one. Call this before sending the job: once the file has arrived it is
    // counted too, and the result names a file that never comes.
    int jobs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(capture_dir() / name)) {
        jobs += entry.path().extension() == ".bin" ? 1 : 0;
    }
    std::string number = std::to_string(jobs + 1);
    // Pads to four digits: with 12 captures present, "13" becomes "0013" and the file is
    // "0013.bin".
    number.insert(0, 4 - number.size(), '0');
    return capture_dir() / name / (number + ".bin");
}

// Printing returns before the spooler's job reaches the virtual printer, so the file is polled
// for, for up to a minute. The steady clock keeps the limit right when the system time is changed.
bool wait_for(const std::filesystem::path& file) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// 0 to 255 in order. This includes NUL, line ends and values that are not valid UTF-8, which a
// path that treats the ticket as text would change or cut.
Bytes every_byte_value() {
    Bytes bytes(256);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

class WindowsSpooler : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(capture_dir().empty()) << "run through scripts/with-cups";
    }
    // The sink keeps a pointer to the fixture, so whatever holds it must not be used after the
    // test ends.
    LogSink collect() {
        return [this](std::string_view line) { log.emplace_back(line); };
    }
    // The log shows the path quoted, with its backslashes doubled. After an insertion the search
    // goes on two places further, past both characters: in "C:\T" the one at 2 is doubled and the
    // search resumes at 4. Resuming at 3 would find the new backslash and never end. The file name
    // carries the ticket number 31 that the tests use.
    [[nodiscard]] std::string wrote_line() const {
        std::string path = (folder.path() / "ticket_31.bin").string();
        for (std::size_t at = path.find('\\'); at != std::string::npos;
             at = path.find('\\', at + 2)) {
            path.insert(at, 1, '\\');
        }
        return "[print_ticket] wrote temp file: \"" + path + "\"";
    }

    testing::TempFolder folder;
    // Built with a callback that drops its text, so `log` holds just what arrives through
    // `collect`.
    std::shared_ptr<platform::PrintSystem> print_system =
        platform::make_native_print_system([](std::string_view) {}, {});
    Lines log;
};

TEST_F(WindowsSpooler, DeliversByNameThroughWinspoolOrFallsBackToPrint) {
    const Bytes cut{0x1B, 0x40, 'o', 'i', 0x0A, 0x1D, 0x56, 0x41, 0x10};
    struct Case {
        const char* what;
        std::string printer;
        Bytes bytes;
        std::string failure;  // empty: delivered to the printer of that name
        Lines lines;          // after the "wrote temp file" line
    };
    // The byte counts in the lines follow from the data: 256 for the full range, 9 for `cut`. An
    // empty `failure` selects the delivery checks, any other text the error checks.
    const std::vector<Case> cases{
        {"every byte value, unchanged",
         "Balcao",
         every_byte_value(),
         "",
         {"[print_ticket] sent raw to printer via WritePrinter (written 256 bytes)"}},
        {"the default printer, named",
         "Recepcao",
         cut,
         "",
         {"[print_ticket] sent raw to printer via WritePrinter (written 9 bytes)"}},
        // Wine has no print.exe: the fallback's start failure is what shows.
        {"a printer the spooler does not know",
         "Inexistente",
         cut,
         "Erro ao executar cmd print fallback: " + testing::system_words(ERROR_FILE_NOT_FOUND),
         {"[print_ticket] OpenPrinterW failed, falling back to cmd print"}},
    };
    for (const Case& c : cases) {
        // The cases share one log, and the comparison below is of the whole log.
        log.clear();
        const bool delivers = c.failure.empty();
        // Taken before the delivery, since the name depends on how many captures exist. The
        // failing case has no capture and never uses the path.
        const auto capture = delivers ? next_capture(c.printer) : std::filesystem::path();
        const Status outcome =
            deliver_ticket(c.bytes, 31, c.printer, *print_system, folder.path(), collect());
        if (delivers) {
            ASSERT_TRUE(outcome.is_ok()) << c.what << ": " << outcome.error();
            ASSERT_TRUE(wait_for(capture)) << c.what;
            EXPECT_EQ(testing::read_bytes(capture), c.bytes) << c.what;
        } else {
            ASSERT_FALSE(outcome.is_ok()) << c.what;
            EXPECT_EQ(outcome.error(), c.failure) << c.what;
        }
        // Compared whole and in order: the temp file is written before the printer is tried, and
        // an extra line would fail the case.
        Lines expected{wrote_line()};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(log, expected) << c.what;
        // The cases write to the same file name, so this also shows that the earlier ticket was
        // replaced, and that the file is there when the printing failed.
        EXPECT_EQ(testing::read_bytes(folder.path() / "ticket_31.bin"), c.bytes) << c.what;
    }
}

TEST_F(WindowsSpooler, PrintTicketSendsTheComposedTicket) {
    model::PrintTicketPayload payload;
    payload.printer_name = "Recepcao";
    payload.ticket_id = 31;
    payload.ticket_number = 12;
    payload.ticket_label = "P012";
    payload.service_name = "Atendimento Geral";
    payload.priority_name = "Preferencial";
    payload.unit_name = "Unidade Centro";
    payload.workspace_name = "Prefeitura";
    payload.created_at = "2026-12-17T10:30:00";
    payload.tracking_url = "http://127.0.0.1:8787/t/31";
    const std::vector<std::filesystem::path> no_logo;
    // Composed by the same function and with the same empty logo list as the service gets, so the
    // test covers the way to the printer and not the ticket's layout.
    const Bytes expected = build_ticket_bytes(payload, no_logo, [](std::string_view) {});
    // Guards the comparison below: two nearly empty tickets would be equal as well.
    ASSERT_GT(expected.size(), 200U) << "a whole ticket with its QR code";

    const auto capture = next_capture("Recepcao");
    const PrintingService service(
        collect(), print_system, no_logo, [this] { return folder.path(); },
        std::make_shared<model::NoHealthRecord>());
    const Status outcome = service.print_ticket(payload);
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    ASSERT_TRUE(wait_for(capture));
    EXPECT_EQ(testing::read_bytes(capture), expected);
    // The payload is described before any other line is logged.
    EXPECT_EQ(log.front(), "[print_ticket] payload: " + model::describe(payload));
}

TEST_F(WindowsSpooler, StatusFromTheSpooler) {
    const PrintingService service(
        collect(), print_system, {}, [this] { return folder.path(); },
        std::make_shared<model::NoHealthRecord>());
    const model::PrinterStatus balcao = service.get_printer_status(std::string("Balcao"));
    EXPECT_EQ(balcao.name, "Balcao");
    EXPECT_EQ(balcao.state, model::PrinterState::ready) << balcao.message;
    // No name asks for the default printer, and the answer carries that printer's real name.
    const model::PrinterStatus fallback = service.get_printer_status(std::nullopt);
    EXPECT_EQ(fallback.name, "Recepcao") << "the default printer";
    EXPECT_EQ(fallback.state, model::PrinterState::ready) << fallback.message;
    // An unknown name is answered with a status and a reason, not with a failure.
    const model::PrinterStatus unknown = service.get_printer_status(std::string("Inexistente"));
    EXPECT_EQ(unknown.state, model::PrinterState::unavailable);
    EXPECT_EQ(unknown.reasons, Lines{"unknown-printer"});
}

}  // namespace
}  // namespace turnora::printing
