/*
 * Reads a fixture file whole in binary mode; a file that cannot be opened gives an empty string.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace turnora::assets::testing {

inline std::string fixture_bytes(const std::filesystem::path& relative) {
    std::ifstream in(std::filesystem::path(TURNORA_ASSET_FIXTURE) / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace turnora::assets::testing
