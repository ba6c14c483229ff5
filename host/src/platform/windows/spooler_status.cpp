/*
 * Translates the spooler's status and attribute bits into reason keywords. The table is walked in
 * its own order, which fixes the order of the result, and repeated keywords are dropped; the
 * work-offline attribute is looked at afterwards. A last step removes the general offline reason
 * when a more exact cause is known.
 */
#include "platform/windows/spooler_status.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/printer_reasons.h"

namespace turnora::platform {

namespace {

// The flags' values as winspool.h defines them.
constexpr std::uint32_t kPaused = 0x00000001;
constexpr std::uint32_t kError = 0x00000002;
constexpr std::uint32_t kPendingDeletion = 0x00000004;
constexpr std::uint32_t kPaperJam = 0x00000008;
constexpr std::uint32_t kPaperOut = 0x00000010;
constexpr std::uint32_t kOffline = 0x00000080;
constexpr std::uint32_t kNotAvailable = 0x00001000;
constexpr std::uint32_t kUserIntervention = 0x00100000;
constexpr std::uint32_t kDoorOpen = 0x00400000;
constexpr std::uint32_t kServerUnknown = 0x00800000;
// This bit belongs to the attributes field, unlike the ones above; the same value tested against
// status would mean something else.
constexpr std::uint32_t kAttributeWorkOffline = 0x00000400;

// Most serious first; a reason is given once.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 10> kStatusReasons{{
    {kPendingDeletion, reason::unknown_printer},
    {kPaused, reason::stopped},
    {kDoorOpen, reason::cover_open},
    {kPaperJam, reason::media_jam},
    {kPaperOut, reason::media_empty},
    {kOffline, reason::offline},
    {kNotAvailable, reason::offline},
    {kServerUnknown, reason::offline},
    {kError, reason::offline},
    {kUserIntervention, reason::offline},
}};

}  // namespace

std::vector<std::string> spooler_reasons(const SpoolerPrinterState& state) {
    std::vector<std::string> reasons;
    // Several flags share the offline keyword, so each is compared with those already listed; the
    // first one keeps its place.
    const auto add = [&](std::string_view keyword) {
        for (const std::string& known : reasons) {
            if (known == keyword) {
                return;
            }
        }
        reasons.emplace_back(keyword);
    };
    for (const auto& [flag, keyword] : kStatusReasons) {
        if ((state.status & flag) != 0) {
            add(keyword);
        }
    }
    if ((state.attributes & kAttributeWorkOffline) != 0) {
        add(reason::offline);
    }
    // With the door, a jam or the paper named, "offline" says nothing more.
    const bool cause_named = (state.status & (kDoorOpen | kPaperJam | kPaperOut)) != 0;
    // Status 0x90 is paper out plus offline: both are collected, then offline is erased and
    // media_empty remains. Paused with offline keeps both.
    if (cause_named) {
        std::erase(reasons, std::string(reason::offline));
    }
    return reasons;
}

}  // namespace turnora::platform
