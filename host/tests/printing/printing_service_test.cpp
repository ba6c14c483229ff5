// The printing service over a recording print system: the opening log lines,
// the composed ticket handed over, a fresh ticket folder for each ticket, and
// the printer's status.
#include "printing/printing_service.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "recording_print_system.h"
#include "support/temp_folder.h"

namespace turnora::printing {
namespace {

using testing::RecordingPrintSystem;
using testing::TempFolder;
using Lines = std::vector<std::string>;

// Returns equal values on each call, so a test can build its expected bytes and log line from a
// separate call. The id 31, the number 12 and the label P012 differ on purpose of telling them
// apart in results.
model::PrintTicketPayload payload() {
    model::PrintTicketPayload p;
    p.printer_name = "Balcao";
    p.ticket_id = 31;
    p.ticket_number = 12;
    p.ticket_label = "P012";
    p.service_name = "Atendimento Geral";
    p.priority_name = "Preferencial";
    p.unit_name = "Unidade Centro";
    p.workspace_name = "Prefeitura";
    p.created_at = "2026-12-17T10:30:00";
    return p;
}

class Service : public ::testing::Test {
  protected:
    // Each call makes a new service, but all of them share the fixture's print system, log and
    // folder counter. The callbacks hold this, so a service must not outlive its test.
    PrintingService service() {
        return {[this](std::string_view line) { log.emplace_back(line); },
                print_system,
                {},
                [this] { return folders.at(folders_asked++).path(); },
                std::make_shared<model::NoHealthRecord>()};
    }

    // Shared with the services, so a test can change the next answer after a service was made.
    std::shared_ptr<RecordingPrintSystem> print_system = std::make_shared<RecordingPrintSystem>();
    // One folder for each ticket a test prints. at() throws on a fourth request instead of reusing
    // a folder.
    std::array<TempFolder, 3> folders;
    std::size_t folders_asked = 0;
    Lines log;
};

TEST_F(Service, GetPrintersSaysSoThenAsksThePrintSystem) {
    const auto printers = service().get_printers();
    ASSERT_TRUE(printers.is_ok());
    EXPECT_EQ(printers.value(), (std::vector<model::PrinterInfo>{{"Balcao", true}}));
    // The order matters: the service's own line is written before the print system is asked.
    EXPECT_EQ(log, (Lines{"[get_printers] Iniciando busca de impressoras", "[test] listing"}));

    // The print system's error must come back word for word, with no prefix.
    print_system->printers = Result<std::vector<model::PrinterInfo>>::fail("CUPS error: Forbidden");
    const auto failed = service().get_printers();
    ASSERT_FALSE(failed.is_ok());
    EXPECT_EQ(failed.error(), "CUPS error: Forbidden");
}

TEST_F(Service, PrintTicketHandsTheComposedTicketOverInAFreshFolder) {
    const PrintingService printing = service();
    ASSERT_TRUE(printing.print_ticket(payload()).is_ok());
    ASSERT_TRUE(printing.print_ticket(payload()).is_ok());

    // Built with the same function the service's bytes are compared to, so this checks the handing
    // over and not the ticket's layout.
    const auto expected = build_ticket_bytes(payload(), {}, [](std::string_view) {});
    ASSERT_EQ(print_system->jobs.size(), 2U);
    EXPECT_EQ(print_system->jobs[0].printer, std::optional<std::string>("Balcao"));
    EXPECT_EQ(print_system->jobs[0].bytes, expected);
    // The file is named after ticket_id. Both jobs carry id 31 and so the same file name; only the
    // folder keeps them apart.
    EXPECT_EQ(print_system->jobs[0].file, folders[0].path() / "ticket_31.bin");
    EXPECT_EQ(print_system->jobs[1].file, folders[1].path() / "ticket_31.bin");
    EXPECT_EQ(log.front(), "[print_ticket] payload: " + model::describe(payload()));
    EXPECT_EQ(log.at(1),
              "[print_ticket] wrote temp file: \"" + print_system->jobs[0].file.string() + "\"");

    print_system->answer = Status::fail("StartDocPrinterW falhou");
    // The third ticket of this test, made by a second service, moves on to the third folder.
    const Status failed = service().print_ticket(payload());
    ASSERT_FALSE(failed.is_ok());
    EXPECT_EQ(failed.error(), "StartDocPrinterW falhou");
}

TEST_F(Service, PrinterStatusLogsOnlyWhatChanged) {
    // One service takes all four requests, since what counts as a change depends on the earlier
    // ones.
    const PrintingService printing = service();
    // The name is left blank, yet the sentence below must name Balcao.
    print_system->condition = {"", {"media-empty"}};
    const model::PrinterStatus empty = printing.get_printer_status(std::string("Balcao"));
    EXPECT_EQ(empty.state, model::PrinterState::unavailable);
    EXPECT_EQ(empty.message, "A impressora Balcao está sem papel: coloque uma bobina nova.");
    (void)printing.get_printer_status(std::string("Balcao"));
    print_system->condition = {"", {}};
    (void)printing.get_printer_status(std::string("Balcao"));
    (void)printing.get_printer_status(std::nullopt);
    // A quiet log does not mean a remembered answer: the print system is asked all four times, and
    // a request without a printer reaches it as nullopt.
    EXPECT_EQ(print_system->status_asked, (std::vector<std::optional<std::string>>{
                                              "Balcao", "Balcao", "Balcao", std::nullopt}));
    // Four requests leave two lines: media-empty is logged, its repeat is not, ready is logged,
    // and the default destination, also ready, adds nothing.
    EXPECT_EQ(log, (Lines{"[get_printer_status] Balcao: unavailable (media-empty)",
                          "[get_printer_status] Balcao: ready"}))
        << "the default destination is Balcao too, and it did not change";
}

}  // namespace
}  // namespace turnora::printing
