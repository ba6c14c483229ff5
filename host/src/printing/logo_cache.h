#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "common/log.h"
#include "common/result.h"
#include "platform/files.h"

namespace turnora::printing {

// The logo block for each ticket, made again only when the file found is not
// the one it was made from. The candidates are looked at anew for every
// ticket, so a replaced or removed logo shows on the next one; only decoding,
// trimming and resampling are saved. Safe to use from several threads.
class LogoCache {
  public:
    using Bytes = std::vector<std::uint8_t>;
    // Makes the block of one file, or says why it cannot be printed.
    using MakeBlock = std::function<Result<Bytes>(const std::filesystem::path&)>;
    // Nanoseconds since 1970 on the system clock, as file stamps count.
    using Clock = std::function<std::int64_t()>;

    // A file changed this shortly before it was read may change again with no
    // visible difference in its stamp (timestamps have a granularity, 2 s on
    // FAT): its block is made anew for every ticket until it has settled.
    static constexpr std::int64_t kSettledAfterNs = 2'000'000'000;

    explicit LogoCache(LogSink log, MakeBlock make_block = default_make_block(),
                       Clock now = system_clock_ns);

    // The block for one ticket: the first of `candidates` that exists wins;
    // nothing when none exists or that one cannot be printed (the later ones
    // are not tried; the reason is logged once per version of the file).
    std::optional<Bytes> block_for(const std::vector<std::filesystem::path>& candidates);

    static MakeBlock default_make_block();
    static std::int64_t system_clock_ns();

  private:
    struct Entry {
        std::filesystem::path path;
        platform::FileStamp stamp;
        bool settled = false;
        std::optional<Bytes> block;
    };

    LogSink log_;
    MakeBlock make_block_;
    Clock now_;
    std::mutex mutex_;
    std::optional<Entry> last_;
};

}  // namespace turnora::printing
