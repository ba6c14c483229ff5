#pragma once

#include "common/json.h"
#include "common/result.h"
#include "model/health_report.h"

namespace turnora::bridge {

// Decodes the whole argument object of `report_health`. Unknown keys, values
// of the wrong type or size, and `server_ok` together with `server_error` are
// refused with the full "invalid args `key` for command `report_health`: ..."
// text. Arguments that are not an object hold no keys (an empty report).
Result<model::HealthReport> decode_health_report(const Json& args);

}  // namespace turnora::bridge
