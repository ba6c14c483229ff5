// get_printers against a real private cupsd (run through scripts/with-cups).
// Each registration sets TURNORA_CUPS_SCENARIO to the situation it made: the
// queues Balcao and Recepcao (the default), no queues, or no scheduler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "printing/printing_service.h"

namespace turnora::printing {
namespace {

using model::PrinterInfo;
using Lines = std::vector<std::string>;

// An unset variable counts as no match, so each test here skips when run without a scenario. The
// null check must come first, as std::string cannot be built from a null pointer.
bool scenario_is(const char* wanted) {
    const char* scenario = std::getenv("TURNORA_CUPS_SCENARIO");
    return scenario != nullptr && std::string(scenario) == wanted;
}

// The service's sink writes into the caller's log, so a test can check the lines after the service
// itself is gone.
Result<std::vector<PrinterInfo>> list(Lines& log) {
    const PrintingService service = PrintingService::native(
        [&](std::string_view line) { log.emplace_back(line); },
        AppHandle(std::nullopt, std::nullopt), {}, std::make_shared<model::NoHealthRecord>());
    return service.get_printers();
}

// Both comparisons are exact, so the order counts too: Balcao comes before Recepcao although
// Recepcao is the default.
TEST(CupsPrinters, ListsTheQueuesWithTheDefaultMarked) {
    // GTEST_SKIP returns from the test, so a run in another scenario reports it as skipped, not
    // failed.
    if (!scenario_is("two-queues")) {
        GTEST_SKIP();
    }
    Lines log;
    const auto printers = list(log);
    ASSERT_TRUE(printers.is_ok()) << printers.error();
    EXPECT_EQ(printers.value(), (std::vector<PrinterInfo>{{"Balcao", false}, {"Recepcao", true}}));
    EXPECT_EQ(log, (Lines{"[get_printers] Iniciando busca de impressoras",
                          "[Linux] Listando destinos CUPS",
                          "[Linux] Impressora encontrada: Balcao (default: false)",
                          "[Linux] Impressora encontrada: Recepcao (default: true)",
                          "[Linux] Total de impressoras: 2"}));
}

// Having no queues is a success with nothing in it; the final count is still logged, as 0.
TEST(CupsPrinters, NoQueuesIsAnEmptyList) {
    if (!scenario_is("no-queues")) {
        GTEST_SKIP();
    }
    Lines log;
    const auto printers = list(log);
    ASSERT_TRUE(printers.is_ok()) << printers.error();
    EXPECT_TRUE(printers.value().empty());
    EXPECT_EQ(log.back(), "[Linux] Total de impressoras: 0");
}

// An unreachable scheduler must give an error, so that a caller can tell it from the empty list
// above.
TEST(CupsPrinters, SchedulerThatCannotBeReachedIsAFailure) {
    if (!scenario_is("no-scheduler")) {
        GTEST_SKIP();
    }
    Lines log;
    const auto printers = list(log);
    ASSERT_FALSE(printers.is_ok());
    EXPECT_EQ(
        printers.error(),
        "Erro ao conectar ao CUPS: /nonexistent/turnora/cups.sock: No such file or directory");
}

}  // namespace
}  // namespace turnora::printing
