/*
 * Lists the places a ticket logo may be and turns the first existing one into a printable block;
 * the list from logo_candidates feeds find_logo_block, which scans it in the order given.
 */
#include "printing/logo_lookup.h"

#include <system_error>

#include "ticket/logo.h"

namespace turnora::printing {

std::vector<std::filesystem::path> logo_candidates(const AppHandle& app) {
    std::vector<std::filesystem::path> candidates;
    if (auto installed = app.resolve_resource("icons/logo.png")) {
        candidates.push_back(std::move(*installed));
    }
    candidates.emplace_back("icons/logo.png");
    candidates.emplace_back("host/icons/logo.png");
    candidates.emplace_back("assets/logo.png");
    if (const auto& exe_dir = app.executable_dir()) {
        candidates.push_back(*exe_dir / "icons/logo.png");
    }
    return candidates;
}

std::optional<std::vector<std::uint8_t>> find_logo_block(
    const std::vector<std::filesystem::path>& candidates) {
    for (const auto& path : candidates) {
        std::error_code error;
        // With an error_code passed, a path that cannot be examined counts as absent, so the scan
        // moves on instead of throwing.
        if (std::filesystem::exists(path, error)) {
            auto block = ticket::logo_block_from_png_file(path);
            if (!block) {
                return std::nullopt;
            }
            return std::move(block).value();
        }
    }
    return std::nullopt;
}

}  // namespace turnora::printing
