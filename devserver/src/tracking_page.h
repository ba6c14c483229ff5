#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace turnora::devserver {

// What the visitor's tracking page shows about one ticket.
struct TrackingView {
    std::string label;
    std::string service_name;
    std::string priority_name;
    std::string unit_name;
    std::string workspace_name;
    std::string issued_at;    // for people, e.g. "17/12/2026 às 09:05"
    std::uint64_t ahead = 0;  // earlier tickets of the same unit and day not yet called
    bool called = false;
};

// Escapes & < > " ' for HTML text and attribute values.
[[nodiscard]] std::string html_escape(std::string_view text);

// Self-contained pt-BR pages: no scripts, fonts or images from elsewhere.
[[nodiscard]] std::string tracking_page_html(const TrackingView& view);
[[nodiscard]] std::string tracking_not_found_html();

}  // namespace turnora::devserver
