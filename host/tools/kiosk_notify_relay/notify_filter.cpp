/*
 * Splits a notification at its line breaks and joins the permitted fields again in their order:
 * "READY=1\nMAINPID=5\nSTATUS=ok" becomes "READY=1\nSTATUS=ok".
 */
#include "notify_filter.h"

#include <array>

namespace turnora::relay {
namespace {

constexpr std::array<std::string_view, 3> kPassedAsIs = {"READY=1", "STOPPING=1", "WATCHDOG=1"};
constexpr std::string_view kStatus = "STATUS=";

bool passes(std::string_view field) {
    for (const std::string_view wanted : kPassedAsIs) {
        if (field == wanted) {
            return true;
        }
    }
    // Status text is free, but a nul byte in it drops the whole field.
    return field.starts_with(kStatus) && field.find('\0') == std::string_view::npos;
}

}  // namespace

std::string relayed_fields(std::string_view message) {
    std::string kept;
    while (!message.empty()) {
        const std::size_t end = message.find('\n');
        const std::string_view field = message.substr(0, end);
        // Without a further line break the rest was the last field, and emptying message ends the
        // loop.
        message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
        if (passes(field)) {
            if (!kept.empty()) {
                kept += '\n';
            }
            kept += field;
        }
    }
    return kept;
}

}  // namespace turnora::relay
