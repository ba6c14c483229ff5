/*
 * Remembers one logo block with the path and stamp of its file, so successive tickets with an
 * unchanged logo skip the decoding. A different file or stamp replaces the entry.
 */
#include "printing/logo_cache.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "ticket/logo.h"

namespace turnora::printing {

LogoCache::LogoCache(LogSink log, MakeBlock make_block, Clock now)
    : log_(std::move(log)), make_block_(std::move(make_block)), now_(std::move(now)) {}

LogoCache::MakeBlock LogoCache::default_make_block() {
    return ticket::logo_block_from_png_file;
}

std::int64_t LogoCache::system_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<LogoCache::Bytes> LogoCache::block_for(
    const std::vector<std::filesystem::path>& candidates) {
    for (const auto& path : candidates) {
        const auto stamp = platform::file_stamp(path);
        if (!stamp) {
            continue;
        }
        // Held while the block is made, so concurrent tickets wait rather than decode twice;
        // `make_block_` must not call back into block_for.
        const std::lock_guard lock(mutex_);
        // A remembered failure also matches and returns nothing, without another attempt.
        if (last_ && last_->settled && last_->path == path && last_->stamp == *stamp) {
            return last_->block;
        }
        // The stamp is taken before the file is read: a change made while it
        // is read shows as a different stamp on the next ticket.
        const std::int64_t read_at = now_();
        auto made = make_block_(path);
        // Has to be worked out before `last_` is overwritten; it keeps an unsettled bad file from
        // being logged on every ticket.
        const bool seen_before = last_ && last_->path == path && last_->stamp == *stamp;
        if (!made && !seen_before) {
            log_.warning("[print_ticket] logo " + platform::path_text(path) +
                         " not printed: " + made.error());
        }
        // Changed at 10.0 s and read at 11.5 s is unsettled; read at 12.0 s is settled.
        const bool settled =
            read_at - std::max(stamp->modified_ns, stamp->changed_ns) >= kSettledAfterNs;
        last_ = Entry{path, *stamp, settled,
                      made ? std::optional<Bytes>(std::move(made).value()) : std::nullopt};
        return last_->block;
    }
    return std::nullopt;
}

}  // namespace turnora::printing
