/*
 * Finds embedded files by a linear scan over their keys and yields their bytes, unpacking Brotli
 * entries.
 */
#include "assets/table.h"

#include <brotli/decode.h>

#include <cstdint>

namespace turnora::assets {

const Entry* Table::find(std::string_view key) const {
    for (const Entry& entry : entries) {
        if (entry.key == key) {
            // Points into the table's own entries, so it lasts only as long as they do.
            return &entry;
        }
    }
    return nullptr;
}

Result<std::string> contents(const Entry& entry) {
    if (!entry.brotli) {
        return Result<std::string>::ok(std::string(entry.stored));
    }
    // The buffer has exactly the promised size. A longer stream cannot fit and fails; a shorter
    // one is caught by comparing `decoded_size`.
    std::string bytes(entry.size, '\0');
    std::size_t decoded_size = bytes.size();
    const auto status = BrotliDecoderDecompress(
        entry.stored.size(), reinterpret_cast<const std::uint8_t*>(entry.stored.data()),
        &decoded_size, reinterpret_cast<std::uint8_t*>(bytes.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry.size) {
        return Result<std::string>::fail("embedded file " + std::string(entry.key) + " is damaged");
    }
    return Result<std::string>::ok(std::move(bytes));
}

}  // namespace turnora::assets
