// Where the printing service looks for a ticket's logo, and which file wins.
#include "printing/logo_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ticket_files.h"

namespace turnora::printing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::white_with_black_box;
using testing::write_png;

Bytes bits_of(const Bytes& block) {
    return Bytes(block.begin() + 11, block.end());
}

// Every test looks for logos from a fresh, empty working directory.
class LogoLookup : public ::testing::Test {
  protected:
    static std::optional<Bytes> logo_block(const AppHandle& app) {
        return find_logo_block(logo_candidates(app));
    }

    testing::TempDir dir_;
    testing::WorkingDir cwd_{dir_.path()};
    AppHandle no_places_{std::nullopt, std::nullopt};
};

TEST_F(LogoLookup, FirstExistingCandidateWinsEvenWhenUnusable) {
    write_png("assets/logo.png", 20, 10, 1, white_with_black_box(20, 10, 0, 0, 7, 0));
    write_png("icons/logo.png", 20, 10, 1, white_with_black_box(20, 10, 0, 0, 15, 0));
    auto block = logo_block(no_places_);
    ASSERT_TRUE(block);
    EXPECT_EQ(bits_of(*block), (Bytes{0xFF, 0xFF})) << "icons/ comes before assets/";

    // a JPEG under the PNG name ends the search
    const char jpeg_start[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01";
    testing::write_file("icons/logo.png", std::string(jpeg_start, sizeof jpeg_start - 1));
    EXPECT_FALSE(logo_block(no_places_));

    // so does a folder
    std::filesystem::remove("icons/logo.png");
    std::filesystem::create_directories("icons/logo.png");
    EXPECT_FALSE(logo_block(no_places_));
}

TEST_F(LogoLookup, CandidatesInOrder) {
    const AppHandle app(dir_.path() / "share", dir_.path() / "bin");
    const std::vector<std::filesystem::path> expected = {
        dir_.path() / "share/icons/logo.png", "icons/logo.png", "host/icons/logo.png",
        "assets/logo.png", dir_.path() / "bin/icons/logo.png"};
    EXPECT_EQ(logo_candidates(app), expected);
    EXPECT_EQ(logo_candidates(no_places_).size(), 3u);

    // the installed resources come first, the executable's folder last
    write_png("bin/icons/logo.png", 8, 1, 1, Bytes(8, 0));
    auto block = logo_block(app);
    ASSERT_TRUE(block);
    EXPECT_EQ(bits_of(*block), (Bytes{0xFF}));
    write_png("share/icons/logo.png", 4, 1, 1, Bytes(4, 0));
    block = logo_block(app);
    ASSERT_TRUE(block);
    EXPECT_EQ(bits_of(*block), (Bytes{0xF0}));
}

}  // namespace
}  // namespace turnora::printing
