#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace turnora::model {

// Whether a ticket can be printed: ready; warning (it prints, but someone
// should look, e.g. paper low); unavailable (it would not print).
enum class PrinterState { ready, warning, unavailable };

// "ready", "warning", "unavailable".
std::string_view state_name(PrinterState state);

// One printer as `get_printer_status` reports it.
struct PrinterStatus {
    std::string name;  // the printer asked about, or the default destination's name
    PrinterState state = PrinterState::ready;
    std::vector<std::string> reasons;  // lower-case keywords, most serious first
    std::string message;               // one sentence in Portuguese for the operator

    bool operator==(const PrinterStatus&) const = default;
};

// {"name", "state", "reasons", "message"}, in that order.
Json to_json(const PrinterStatus& status);

}  // namespace turnora::model
