#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "escpos/commands.h"

namespace turnora::platform {

// ESC/POS real-time status (escpos::kRealTimeStatus): the printer answers
// one byte at once, even while it is busy.
enum class StatusRequest : std::uint8_t {
    printer = escpos::status::printer,              // offline
    offline_cause = escpos::status::offline_cause,  // cover open, paper end, error
    paper = escpos::status::paper,                  // paper near end, paper end
};

// The three bytes of the request.
std::array<std::uint8_t, 3> status_request_bytes(StatusRequest request);

// True when `byte` has the fixed bits of every status answer (bits 1 and 4
// set, bits 0 and 7 clear); anything else is not an answer.
bool is_status_answer(std::uint8_t byte);

// The printer's answers to the three requests; none where it did not answer.
struct EscposStatus {
    std::optional<std::uint8_t> printer;
    std::optional<std::uint8_t> offline_cause;
    std::optional<std::uint8_t> paper;
};

// The reasons the answers give (printer_reasons.h): a request without an
// answer means offline; a cover open or the paper's end is named instead of
// the offline state they cause. Pure.
std::vector<std::string> escpos_reasons(const EscposStatus& status);

}  // namespace turnora::platform
