/*
 * Turns a list of printers into a JSON array, empty when there are none.
 */
#include "model/printer_info.h"

namespace turnora::model {

Json to_json(const std::vector<PrinterInfo>& printers) {
    Json list = Json::array();
    for (const auto& p : printers) {
        list.push_back(Json{{"name", p.name}, {"is_default", p.is_default}});
    }
    return list;
}

}  // namespace turnora::model
