/*
 * Compares the asset table built into the program with the fixture folder it was made from, read
 * from disk at test time. Every file must be found under its key and unpack to the same bytes;
 * further tests cover compression, recorded signatures and a damaged entry.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "assets/table.h"
#include "fixture_files.h"

namespace turnora::assets {
namespace {

namespace fs = std::filesystem;

TEST(EmbeddedTable, HoldsEveryFixtureFileWithItsBytesUnchanged) {
    const Table& table = embedded_table();
    std::size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(TURNORA_ASSET_FIXTURE)) {
        if (!item.is_regular_file()) {
            continue;
        }
        ++files;
        // The generic form uses "/" on every platform, as the keys do.
        const std::string key =
            "/" + item.path().lexically_relative(TURNORA_ASSET_FIXTURE).generic_string();
        const Entry* entry = table.find(key);
        ASSERT_NE(entry, nullptr) << key;
        // The leading "/" is cut off because joining an absolute path to the fixture folder would
        // replace the folder.
        const std::string expected = testing::fixture_bytes(key.substr(1));
        EXPECT_EQ(entry->size, expected.size()) << key;
        const auto bytes = contents(*entry);
        ASSERT_TRUE(bytes) << bytes.error();
        EXPECT_TRUE(bytes.value() == expected) << key;
    }
    // The loop finds missing entries; equal counts also rule out surplus ones.
    EXPECT_EQ(table.entries.size(), files);
}

TEST(EmbeddedTable, CompressesOnlyWhereItSavesSpace) {
    const Table& table = embedded_table();
    const Entry* script = table.find("/assets/index-Fx1a2b3c.js");
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->brotli);
    EXPECT_LT(script->stored.size(), script->size / 4);

    const Entry* noise = table.find("/noise.bin");
    ASSERT_NE(noise, nullptr);
    EXPECT_FALSE(noise->brotli);
    EXPECT_TRUE(noise->stored == testing::fixture_bytes("noise.bin"));
}

TEST(EmbeddedTable, RecordsSignaturesFoundAtBuildTime) {
    const Table& table = embedded_table();
    EXPECT_EQ(table.find("/ad_photo.png")->sniffed_type, "image/jpeg");
    EXPECT_EQ(table.find("/index.html")->sniffed_type, "text/html");
    EXPECT_EQ(table.find("/noise.bin")->sniffed_type, "");
}

TEST(Contents, RefusesADamagedEntry) {
    // The entry claims to be brotli but its bytes do not unpack, so `contents` must answer with an
    // error naming it.
    const Entry damaged{"/x.js", "\x1b\x03not brotli", 4, true, ""};
    const auto bytes = contents(damaged);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "embedded file /x.js is damaged");
}

}  // namespace
}  // namespace turnora::assets
