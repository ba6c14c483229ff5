#include "platform/escpos_status.h"

#include "platform/printer_reasons.h"

namespace turnora::platform {

std::array<std::uint8_t, 3> status_request_bytes(StatusRequest request) {
    return {0x10, 0x04, static_cast<std::uint8_t>(request)};
}

bool is_status_answer(std::uint8_t byte) {
    return (byte & 0x93U) == 0x12U;
}

std::vector<std::string> escpos_reasons(const EscposStatus& status) {
    if (!status.printer || !status.offline_cause || !status.paper) {
        return {std::string(reason::offline)};
    }
    const unsigned printer = *status.printer;
    const unsigned cause = *status.offline_cause;
    const unsigned paper = *status.paper;
    std::vector<std::string> reasons;
    if ((cause & 0x04U) != 0) {
        reasons.emplace_back(reason::cover_open);
    }
    if ((cause & 0x20U) != 0 || (paper & 0x60U) != 0) {
        reasons.emplace_back(reason::media_empty);
    } else if ((paper & 0x0CU) != 0) {
        reasons.emplace_back(reason::media_low);
    }
    const bool stops_printing = (printer & 0x08U) != 0 || (cause & 0x40U) != 0;
    const bool cause_named = !reasons.empty() && reasons.front() != reason::media_low;
    if (stops_printing && !cause_named) {
        reasons.emplace_back(reason::offline);
    }
    return reasons;
}

}  // namespace turnora::platform
