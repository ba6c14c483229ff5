/*
 * Turns the reason keywords of a printer into one state and one Portuguese sentence for the
 * operator. The table kMeanings holds the texts and, by the order of its rows, the severity. rank
 * gives a keyword's place in that table; printer_status_from sorts by it and lets the front reason
 * decide state and sentence. Nothing is kept between calls.
 */
#include "printing/printer_status.h"

#include <algorithm>
#include <array>
#include <string>

namespace turnora::printing {

namespace {

using model::PrinterState;
namespace reason = platform::reason;

// A row ties a keyword to its consequence; its severity is its place in kMeanings, not a field.
struct Meaning {
    std::string_view reason;
    PrinterState state;
    std::string_view sentence;  // for the operator; {} stands for the printer's name
};

// Most serious first: the first reason found speaks for the printer.
constexpr std::array kMeanings{
    Meaning{reason::no_printer, PrinterState::unavailable,
            "Nenhuma impressora foi escolhida e o sistema não tem uma impressora padrão: escolha "
            "uma em Trocar impressora."},
    Meaning{reason::scheduler_unreachable, PrinterState::unavailable,
            "O serviço de impressão do computador não responde: reinicie-o."},
    Meaning{reason::unknown_printer, PrinterState::unavailable,
            "A impressora {} não existe neste computador: escolha outra em Trocar impressora."},
    Meaning{reason::stopped, PrinterState::unavailable,
            "A fila da impressora {} está parada: retome a impressão nela."},
    Meaning{reason::not_accepting_jobs, PrinterState::unavailable,
            "A fila da impressora {} está recusando trabalhos: volte a aceitá-los nela."},
    Meaning{reason::cover_open, PrinterState::unavailable,
            "A tampa da impressora {} está aberta: feche-a."},
    Meaning{reason::media_jam, PrinterState::unavailable,
            "O papel enroscou na impressora {}: abra-a e retire o papel preso."},
    Meaning{reason::media_empty, PrinterState::unavailable,
            "A impressora {} está sem papel: coloque uma bobina nova."},
    Meaning{reason::offline, PrinterState::unavailable,
            "A impressora {} não responde: verifique se está ligada e conectada."},
    Meaning{reason::jobs_waiting, PrinterState::unavailable,
            "A impressora {} não recebe o que lhe foi enviado: verifique se está ligada, "
            "conectada e com papel."},
    Meaning{reason::job_aborted, PrinterState::warning,
            "A última senha enviada para {} não foi impressa (trabalho abortado): confira a "
            "impressora."},
    Meaning{reason::job_stopped, PrinterState::warning,
            "A última senha enviada para {} parou na fila: confira a impressora."},
    Meaning{reason::job_canceled, PrinterState::warning,
            "A última senha enviada para {} foi cancelada antes de ser impressa."},
    Meaning{reason::media_low, PrinterState::warning,
            "O papel da impressora {} está acabando: tenha uma bobina nova à mão."},
};

// Position in kMeanings; unknown keywords come after every known one.
std::size_t rank(std::string_view keyword) {
    // Without a match find_if gives end(), so the result equals kMeanings.size(): media_low gives
    // 13, an unlisted keyword 14.
    const auto* found = std::find_if(kMeanings.begin(), kMeanings.end(),
                                     [&](const Meaning& m) { return m.reason == keyword; });
    return static_cast<std::size_t>(found - kMeanings.begin());
}

// Fills in the first {} only; a sentence without one, such as that of no_printer, comes back
// unchanged.
std::string with_name(std::string_view sentence, const std::string& name) {
    std::string text(sentence);
    if (const std::size_t at = text.find("{}"); at != std::string::npos) {
        text.replace(at, 2, name);
    }
    return text;
}

}  // namespace

model::PrinterStatus printer_status_from(const platform::PrinterCondition& condition) {
    model::PrinterStatus status;
    status.name = condition.name;
    for (const std::string& keyword : condition.reasons) {
        if (std::find(status.reasons.begin(), status.reasons.end(), keyword) ==
            status.reasons.end()) {
            status.reasons.push_back(keyword);
        }
    }
    // Stable, so unknown keywords, which all share one rank, stay in the order they were reported.
    // An unknown word, media_low and cover_open become cover_open (5), media_low (13), the unknown
    // word (14).
    std::stable_sort(status.reasons.begin(), status.reasons.end(),
                     [](const std::string& a, const std::string& b) { return rank(a) < rank(b); });

    if (status.reasons.empty()) {
        status.state = PrinterState::ready;
        status.message = with_name("A impressora {} está pronta.", condition.name);
        return status;
    }
    const std::string& first = status.reasons.front();
    // Known keywords sort ahead, so an unknown one in front means that all are unknown. Returning
    // here also keeps the at() below within the table.
    if (rank(first) == kMeanings.size()) {
        // A word the kiosk does not know: worth a look, but not a reason to
        // stop issuing tickets.
        status.state = PrinterState::warning;
        status.message = with_name("A impressora {} informa: " + first + ".", condition.name);
        return status;
    }
    const Meaning& meaning = kMeanings.at(rank(first));
    // The front row's state can stand for the whole printer because the unavailable rows all come
    // before the warning rows. A new row has to respect that split, or a warning could hide a
    // reason that stops printing.
    status.state = meaning.state;
    status.message = with_name(meaning.sentence, condition.name);
    return status;
}

}  // namespace turnora::printing
