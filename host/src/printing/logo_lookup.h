#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/app_handle.h"

namespace turnora::printing {

// Where a ticket's logo may be, in the order they are tried: icons/logo.png in
// the installed resources, icons/logo.png, host/icons/logo.png (a development
// checkout) and assets/logo.png relative to the working directory, then
// icons/logo.png beside the executable. Unknown places are left out.
std::vector<std::filesystem::path> logo_candidates(const AppHandle& app);

// The logo block for one ticket: the first of `candidates` that exists is
// decoded as PNG; nothing when none exists or that one cannot be used (the
// later ones are not tried). Reads the file system anew on every call, so a
// replaced logo shows on the next ticket.
std::optional<std::vector<std::uint8_t>> find_logo_block(
    const std::vector<std::filesystem::path>& candidates);

}  // namespace turnora::printing
