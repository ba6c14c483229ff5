#pragma once

#include <string>
#include <vector>

#include "common/json.h"

namespace turnora::model {

// One installed printer as `get_printers` reports it.
struct PrinterInfo {
    std::string name;
    bool is_default = false;

    bool operator==(const PrinterInfo&) const = default;
};

// {"name": ..., "is_default": ...}, `name` first; the list is a JSON array.
Json to_json(const std::vector<PrinterInfo>& printers);

}  // namespace turnora::model
