/*
 * Builds the real-time status requests and turns the printer's answers into reasons.
 * escpos_reasons reads bits without checking the bytes' fixed pattern; is_status_answer is the
 * separate test for that.
 */
#include "platform/escpos_status.h"

#include "platform/printer_reasons.h"

namespace turnora::platform {

namespace bits = escpos::status;

std::array<std::uint8_t, 3> status_request_bytes(StatusRequest request) {
    return escpos::kRealTimeStatus.with(static_cast<std::uint8_t>(request));
}

bool is_status_answer(std::uint8_t byte) {
    return (byte & bits::fixed_bits_mask) == bits::fixed_bits;
}

std::vector<std::string> escpos_reasons(const EscposStatus& status) {
    if (!status.printer || !status.offline_cause || !status.paper) {
        return {std::string(reason::offline)};
    }
    const unsigned printer = *status.printer;
    const unsigned cause = *status.offline_cause;
    const unsigned paper = *status.paper;
    std::vector<std::string> reasons;
    if ((cause & bits::cover_open) != 0) {
        reasons.emplace_back(reason::cover_open);
    }
    // Either answer is enough to report the paper's end, and "low" is then left out.
    if ((cause & bits::stopped_by_paper_end) != 0 || (paper & bits::paper_end) != 0) {
        reasons.emplace_back(reason::media_empty);
    } else if ((paper & bits::paper_near_end) != 0) {
        reasons.emplace_back(reason::media_low);
    }
    const bool stops_printing = (printer & bits::offline) != 0 || (cause & bits::error) != 0;
    // Low paper does not explain a stop, so low paper with the offline bit gives both media_low
    // and offline. Looking at the front suffices, because media_low comes first only when neither
    // cover nor paper end was named.
    const bool cause_named = !reasons.empty() && reasons.front() != reason::media_low;
    if (stops_printing && !cause_named) {
        reasons.emplace_back(reason::offline);
    }
    return reasons;
}

}  // namespace turnora::platform
