/*
 * Renders a printer's status as a JSON object, with the state written as its keyword.
 */
#include "model/printer_status.h"

namespace turnora::model {

std::string_view state_name(PrinterState state) {
    switch (state) {
        case PrinterState::ready:
            return "ready";
        case PrinterState::warning:
            return "warning";
        case PrinterState::unavailable:
            return "unavailable";
    }
    // Reached only by a value outside the enumerators; such a state reads as a printer that would
    // not print.
    return "unavailable";
}

Json to_json(const PrinterStatus& status) {
    Json object = Json::object();
    object["name"] = status.name;
    object["state"] = std::string(state_name(status.state));
    object["reasons"] = status.reasons;
    object["message"] = status.message;
    return object;
}

}  // namespace turnora::model
