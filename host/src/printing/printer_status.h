#pragma once

#include "model/printer_status.h"
#include "platform/printer_reasons.h"

namespace turnora::printing {

// What a printer's condition adds up to: its reasons, most serious first and
// each once; the state (unavailable when any reason stops printing, warning
// when one only needs a look, ready when there is none); and one sentence for
// the operator about the most serious reason. Pure.
model::PrinterStatus printer_status_from(const platform::PrinterCondition& condition);

}  // namespace turnora::printing
