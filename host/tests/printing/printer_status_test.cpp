// What a printer's reasons add up to: the state, the order of the reasons and
// the operator's sentence. One table.
#include "printing/printer_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace turnora::printing {
namespace {

using model::PrinterState;
using Reasons = std::vector<std::string>;

// Each case goes through printer_status_from and has four results checked: name, state, ordered
// reasons and sentence. The state follows the gravest reason given, so one stopping reason among
// several warnings is enough for unavailable. An empty list means ready.
TEST(PrinterStatus, FromReasons) {
    struct Case {
        // The words as a print system might report them: in no particular order, possibly
        // repeated, possibly unknown to the kiosk.
        Reasons given;
        PrinterState state;
        // The same words after sorting by gravity and dropping repeats. In the mixed case below
        // five words go in with media-low twice, and four come out, stopped first and media-low
        // last. An unknown word is kept, but behind media-empty.
        Reasons reasons;
        // The sentence belongs to the first of the sorted reasons, so the others add nothing to
        // it: jobs-waiting, media-empty and cover-open together give the cover sentence alone. An
        // unknown word is quoted as it came.
        std::string message;
    };
    const std::vector<Case> cases{
        {{}, PrinterState::ready, {}, "A impressora Recibo está pronta."},
        {{"media-low"},
         PrinterState::warning,
         {"media-low"},
         "O papel da impressora Recibo está acabando: tenha uma bobina nova à mão."},
        {{"media-empty"},
         PrinterState::unavailable,
         {"media-empty"},
         "A impressora Recibo está sem papel: coloque uma bobina nova."},
        {{"cover-open"},
         PrinterState::unavailable,
         {"cover-open"},
         "A tampa da impressora Recibo está aberta: feche-a."},
        {{"media-jam"},
         PrinterState::unavailable,
         {"media-jam"},
         "O papel enroscou na impressora Recibo: abra-a e retire o papel preso."},
        {{"offline"},
         PrinterState::unavailable,
         {"offline"},
         "A impressora Recibo não responde: verifique se está ligada e conectada."},
        {{"stopped"},
         PrinterState::unavailable,
         {"stopped"},
         "A fila da impressora Recibo está parada: retome a impressão nela."},
        {{"not-accepting-jobs"},
         PrinterState::unavailable,
         {"not-accepting-jobs"},
         "A fila da impressora Recibo está recusando trabalhos: volte a aceitá-los nela."},
        {{"unknown-printer"},
         PrinterState::unavailable,
         {"unknown-printer"},
         "A impressora Recibo não existe neste computador: escolha outra em Trocar impressora."},
        {{"scheduler-unreachable"},
         PrinterState::unavailable,
         {"scheduler-unreachable"},
         "O serviço de impressão do computador não responde: reinicie-o."},
        {{"no-printer"},
         PrinterState::unavailable,
         {"no-printer"},
         "Nenhuma impressora foi escolhida e o sistema não tem uma impressora padrão: escolha "
         "uma em Trocar impressora."},
        {{"jobs-waiting"},
         PrinterState::unavailable,
         {"jobs-waiting"},
         "A impressora Recibo não recebe o que lhe foi enviado: verifique se está ligada, "
         "conectada e com papel."},
        {{"job-aborted"},
         PrinterState::warning,
         {"job-aborted"},
         "A última senha enviada para Recibo não foi impressa (trabalho abortado): confira a "
         "impressora."},
        {{"job-canceled"},
         PrinterState::warning,
         {"job-canceled"},
         "A última senha enviada para Recibo foi cancelada antes de ser impressa."},
        {{"job-stopped"},
         PrinterState::warning,
         {"job-stopped"},
         "A última senha enviada para Recibo parou na fila: confira a impressora."},
        // The most serious reason speaks; each is given once.
        {{"media-low", "job-aborted", "not-accepting-jobs", "stopped", "media-low"},
         PrinterState::unavailable,
         {"stopped", "not-accepting-jobs", "job-aborted", "media-low"},
         "A fila da impressora Recibo está parada: retome a impressão nela."},
        {{"jobs-waiting", "media-empty", "cover-open"},
         PrinterState::unavailable,
         {"cover-open", "media-empty", "jobs-waiting"},
         "A tampa da impressora Recibo está aberta: feche-a."},
        // A word the kiosk does not know never stops it.
        {{"toner-low"},
         PrinterState::warning,
         {"toner-low"},
         "A impressora Recibo informa: toner-low."},
        {{"toner-low", "media-empty"},
         PrinterState::unavailable,
         {"media-empty", "toner-low"},
         "A impressora Recibo está sem papel: coloque uma bobina nova."},
    };
    for (const Case& c : cases) {
        // The first field is the printer's name, which must come back unchanged and is also woven
        // into the sentences that speak of one printer. The scheduler-unreachable and no-printer
        // sentences leave it out.
        const model::PrinterStatus status = printer_status_from({"Recibo", c.given});
        EXPECT_EQ(status.name, "Recibo");
        // The cases carry no title, so the expected sentence tells which one failed. EXPECT rather
        // than ASSERT lets the remaining cases run.
        EXPECT_EQ(status.state, c.state) << c.message;
        EXPECT_EQ(status.reasons, c.reasons) << c.message;
        EXPECT_EQ(status.message, c.message);
    }
}

// The print systems decide whether a job given up on is cancelled by the
// same rule that makes a printer unavailable here.
TEST(PrinterStatus, UnavailableExactlyForTheReasonsThatStopPrinting) {
    namespace reason = platform::reason;
    // Each keyword is tried alone, so no graver reason can hide what it does to the state. The
    // last one is a made-up word: the two rules must agree on words without a constant too. A new
    // reason constant has to be added to this list by hand to be covered.
    for (const std::string_view keyword :
         {reason::media_empty, reason::media_low, reason::cover_open, reason::media_jam,
          reason::offline, reason::stopped, reason::not_accepting_jobs, reason::unknown_printer,
          reason::scheduler_unreachable, reason::no_printer, reason::jobs_waiting,
          reason::job_aborted, reason::job_canceled, reason::job_stopped,
          std::string_view("paper-grumpy")}) {
        const model::PrinterStatus status = printer_status_from({"Recibo", {std::string(keyword)}});
        // Comparing two truth values checks both directions at once. For media_empty both sides
        // are true; for media_low the state is warning, so the left side is false and
        // stops_printing must be false as well. A rule changed on one side alone fails here.
        EXPECT_EQ(status.state == PrinterState::unavailable, platform::stops_printing(keyword))
            << keyword;
    }
}

// The page receives this text, so key names, the state's spelling and the reasons array are a
// contract with it.
TEST(PrinterStatus, AsThePageReadsIt) {
    const model::PrinterStatus status = printer_status_from({"Recibo", {"media-empty"}});
    // The comparison is on the dumped text, not on parsed values. Reordering the keys, adding a
    // field, inserting spaces or escaping the accented letters would therefore fail the test, even
    // where the JSON means the same. The two raw literals join into one string.
    EXPECT_EQ(model::to_json(status).dump(),
              R"({"name":"Recibo","state":"unavailable","reasons":["media-empty"],)"
              R"("message":"A impressora Recibo está sem papel: coloque uma bobina nova."})");
}

}  // namespace
}  // namespace turnora::printing
