#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace turnora::assets {

// One file of the front end as built into the host.
struct Entry {
    std::string_view key;           // path from the page root, always starting with "/"
    std::string_view stored;        // the bytes as kept: Brotli, or as is
    std::size_t size = 0;           // length of the bytes the page receives
    bool brotli = false;            // whether `stored` must be decompressed
    std::string_view sniffed_type;  // content type found from the first bytes, or ""
};

// The embedded file table: constant, shared without locks.
struct Table {
    std::span<const Entry> entries;

    // The entry whose key equals `key` byte for byte, or nullptr.
    [[nodiscard]] const Entry* find(std::string_view key) const;
};

// The bytes the page receives for `entry`; fails only when a Brotli entry is
// damaged (which a generated table never is).
Result<std::string> contents(const Entry& entry);

// The front end's build output, built into this program.
const Table& embedded_table();

}  // namespace turnora::assets
