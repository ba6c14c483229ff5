#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "common/result.h"
#include "seed.h"
#include "sqlite_db.h"
#include "tracking_page.h"

namespace turnora::devserver {

struct UnitRecord {
    std::int64_t id = 0;
    std::string name;
    std::string workspace_name;
    std::optional<std::string> pin_hash;  // none: the unit has no PIN
};

// A service or a priority of a unit, as the kiosk lists it.
struct CatalogEntry {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    char prefix = 'A';         // services only
    std::string color;         // services only; empty: none
    bool is_priority = false;  // priorities only
};

struct IssuedTicket {
    std::int64_t id = 0;
    std::int64_t number = 0;
    std::string label;
    std::string created_at;  // RFC 3339 with the server's offset
    std::string code;        // the unguessable part of the tracking address
};

struct CalledTicket {
    std::int64_t number = 0;
    std::string label;
};

// The queue in SQLite. Not safe for use from two threads at once: the server
// serialises calls. Every method throws DbError when SQLite fails.
class QueueStore {
  public:
    // Opens (and creates the tables of) a database file, or a fresh in-memory
    // database when `path` is none. Fails with a text when the file cannot be used.
    [[nodiscard]] static Result<std::unique_ptr<QueueStore>> open(
        const std::optional<std::string>& path);

    [[nodiscard]] bool has_units();
    // Stores the seed; PINs are stored hashed and tokens as SHA-256 digests.
    void apply_seed(const Seed& seed);

    [[nodiscard]] std::optional<UnitRecord> unit_by_token(std::string_view token);
    [[nodiscard]] std::vector<CatalogEntry> services(std::int64_t unit_id);
    [[nodiscard]] std::vector<CatalogEntry> priorities(std::int64_t unit_id);
    // Adds a service after the unit's last one; gives it as the kiosk will list it.
    [[nodiscard]] CatalogEntry add_service(std::int64_t unit_id, const SeedService& service);

    // Numbers the ticket after the unit's last one of the same local day.
    [[nodiscard]] IssuedTicket issue_ticket(std::int64_t unit_id, const CatalogEntry& service,
                                            const CatalogEntry& priority,
                                            const std::optional<std::string>& printer_name,
                                            const LocalTime& now);

    [[nodiscard]] std::optional<TrackingView> tracking(std::string_view code);

    // Marks the unit's earliest waiting ticket of the day as called.
    [[nodiscard]] std::optional<CalledTicket> call_next(std::int64_t unit_id, const LocalTime& now);

  private:
    explicit QueueStore(const std::string& path) : db_(path) {}
    std::vector<CatalogEntry> catalog(std::string_view sql, std::int64_t unit_id, bool services);

    Database db_;
};

}  // namespace turnora::devserver
