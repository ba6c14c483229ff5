// The logo block is made once per version of the logo file, and a replaced
// file is noticed on the next ticket.
#include "printing/logo_cache.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "printing/logo_lookup.h"
#include "printing/printing_service.h"
#include "support/ticket_files.h"
#include "ticket/logo.h"
#include "ticket/ticket_document.h"

namespace turnora::printing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::white_with_black_box;
using testing::write_png;
namespace fs = std::filesystem;

constexpr std::int64_t kHourNs = 3'600'000'000'000;

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Two 40 x 20 logos with their box in different places, padded after their
// end to the same length (a PNG reader stops at the end of the picture).
std::pair<Bytes, Bytes> same_size_logos() {
    write_png("made/a.png", 40, 20, 1, white_with_black_box(40, 20, 0, 0, 7, 19));
    write_png("made/b.png", 40, 20, 1, white_with_black_box(40, 20, 0, 0, 15, 19));
    Bytes a = read_file("made/a.png");
    Bytes b = read_file("made/b.png");
    const std::size_t size = std::max(a.size(), b.size());
    a.resize(size, 0);
    b.resize(size, 0);
    return {a, b};
}

class LogoCacheTest : public ::testing::Test {
  protected:
    // A cache that counts the blocks it makes; `clock_ahead_ns` moves its
    // clock ahead, so that files just written count as long settled.
    LogoCache counting_cache(std::int64_t clock_ahead_ns) {
        return LogoCache(
            [this](std::string_view line) { log_.emplace_back(line); },
            [this](const fs::path& path) {
                ++made_;
                return ticket::logo_block_from_png_file(path);
            },
            [clock_ahead_ns] { return LogoCache::system_clock_ns() + clock_ahead_ns; });
    }

    testing::TempDir dir_;
    testing::WorkingDir cwd_{dir_.path()};
    const std::vector<fs::path> candidates_{"icons/logo.png", "assets/logo.png"};
    std::vector<std::string> log_;
    int made_ = 0;
};

TEST_F(LogoCacheTest, ReplacedFileTakesEffectWithTheNextTicket) {
    const auto [a, b] = same_size_logos();
    const auto block_of = [](const Bytes& png) {
        write_bytes("probe.png", png);
        return ticket::logo_block_from_png_file("probe.png").value();
    };
    const Bytes block_a = block_of(a);
    const Bytes block_b = block_of(b);
    ASSERT_NE(block_a, block_b);

    // Each change leaves the size and the modification time (to the
    // nanosecond where it can) as they were.
    const struct {
        const char* how;
        void (*replace)(const Bytes& with);
    } replacements[] = {
        {"renamed over it",
         [](const Bytes& with) {
             const auto modified = fs::last_write_time("icons/logo.png");
             write_bytes("icons/new.png", with);
             fs::last_write_time("icons/new.png", modified);
             fs::rename("icons/new.png", "icons/logo.png");
         }},
        {"written in place within the same second",
         [](const Bytes& with) {
             const auto modified = fs::last_write_time("icons/logo.png");
             write_bytes("icons/logo.png", with);
             fs::last_write_time("icons/logo.png", modified + std::chrono::nanoseconds(1));
         }},
    };
    for (const auto& replacement : replacements) {
        SCOPED_TRACE(replacement.how);
        auto cache = counting_cache(kHourNs);
        made_ = 0;
        fs::create_directories("icons");
        write_bytes("icons/logo.png", a);
        EXPECT_EQ(cache.block_for(candidates_), block_a);
        EXPECT_EQ(cache.block_for(candidates_), block_a);
        EXPECT_EQ(made_, 1) << "an unchanged file is not decoded again";
        replacement.replace(b);
        ASSERT_EQ(fs::file_size("icons/logo.png"), a.size());
        EXPECT_EQ(cache.block_for(candidates_), block_b);
        EXPECT_EQ(made_, 2);
    }

    // Removed: the next candidate wins, then none.
    auto cache = counting_cache(kHourNs);
    EXPECT_EQ(cache.block_for(candidates_), block_b);
    fs::create_directories("assets");
    fs::rename("icons/logo.png", "assets/logo.png");
    EXPECT_EQ(cache.block_for(candidates_), block_b);
    fs::remove("assets/logo.png");
    EXPECT_EQ(cache.block_for(candidates_), std::nullopt);
}

TEST_F(LogoCacheTest, FileChangedMomentsAgoIsReadAgainEvenWithAnIdenticalStamp) {
    // Written in place with the modification time put back to the
    // nanosecond: only the change time (where the file system keeps it finely
    // enough) could tell, so a file this fresh is not trusted to its stamp.
    const auto [a, b] = same_size_logos();
    auto cache = counting_cache(0);
    fs::create_directories("icons");
    write_bytes("icons/logo.png", a);
    const auto modified = fs::last_write_time("icons/logo.png");
    const auto first = cache.block_for(candidates_);
    write_bytes("icons/logo.png", b);
    fs::last_write_time("icons/logo.png", modified);
    const auto second = cache.block_for(candidates_);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
}

TEST_F(LogoCacheTest, TicketBytesEqualAnUncachedComposition) {
    // 600 x 300 colour: a red band and a dark blue box on white
    Bytes rgb(std::size_t{600} * 300 * 3, 255);
    for (std::size_t y = 40; y < 260; ++y) {
        for (std::size_t x = 60; x < 540; ++x) {
            std::uint8_t* pixel = &rgb[(y * 600 + x) * 3];
            const bool box = x > 300 && y > 120;
            pixel[0] = box ? 10 : 200;
            pixel[1] = box ? 20 : 30;
            pixel[2] = box ? 90 : 40;
        }
    }
    write_png("icons/logo.png", 600, 300, 3, rgb);
    model::PrintTicketPayload payload;
    payload.ticket_id = 1;
    payload.ticket_number = 1;
    payload.ticket_label = "A001";
    const auto quiet = [](std::string_view) {};
    const Bytes uncached = build_ticket_bytes(payload, candidates_, quiet);

    LogoCache cache(quiet, LogoCache::default_make_block(),
                    [] { return LogoCache::system_clock_ns() + kHourNs; });
    for (int ticket = 0; ticket < 3; ++ticket) {
        EXPECT_EQ(ticket::compose_ticket_bytes(payload, cache.block_for(candidates_), quiet),
                  uncached)
            << "ticket " << ticket;
    }
    EXPECT_EQ(cache.block_for(candidates_), find_logo_block(candidates_));
}

// Signature, header and the start of a data chunk of a grey PNG whose pixels
// never follow.
Bytes header_only_grey_png(std::uint32_t width, std::uint32_t height) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* sink = static_cast<Bytes*>(png_get_io_ptr(p));
            sink->insert(sink->end(), data, data + size);
        },
        nullptr);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_destroy_write_struct(&png, &info);
    const Bytes data_chunk = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
    out.insert(out.end(), data_chunk.begin(), data_chunk.end());
    return out;
}

long peak_resident_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(LogoCacheTest, OversizedHeaderIsRefusedWithoutALargeAllocation) {
    // 23000 x 23000 grey would take 504 MiB decoded
    fs::create_directories("icons");
    write_bytes("icons/logo.png", header_only_grey_png(23000, 23000));
    LogoCache cache([this](std::string_view line) { log_.emplace_back(line); });
    EXPECT_EQ(cache.block_for(candidates_), std::nullopt);
    EXPECT_EQ(cache.block_for(candidates_), std::nullopt);
    ASSERT_EQ(log_.size(), 1u) << "one line per version of the file";
    EXPECT_EQ(log_[0],
              "[print_ticket] logo icons/logo.png not printed: picture too big to decode: "
              "23000 x 23000 pixels (at most 8192 x 8192)");

    // Measured in a child process, whose peak starts at what it holds now
    // rather than at the highest this test program has reached.
    EXPECT_EXIT(
        {
            const long before = peak_resident_kib();
            LogoCache fresh([](std::string_view) {});
            const bool printed = fresh.block_for(candidates_).has_value();
            const long grown = peak_resident_kib() - before;
            std::exit(!printed && grown < 16L * 1024 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace turnora::printing
