/*
 * Keeps workspaces, units, their catalogs and their tickets in SQLite. open creates the tables and
 * apply_seed fills them; unit_by_token then turns a token into the unit whose id the catalog and
 * ticket methods take. issue_ticket adds a ticket to the unit's queue for the local day, tracking
 * looks it up by its code, and call_next marks the first waiting one as called. Methods that write
 * do so inside a Transaction and commit as their last database step.
 */
#include "queue_store.h"

#include "labels.h"
#include "secrets.h"

namespace turnora::devserver {

namespace {

constexpr std::string_view schema = R"sql(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS workspaces (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS units (
  id INTEGER PRIMARY KEY,
  workspace_id INTEGER NOT NULL REFERENCES workspaces(id),
  name TEXT NOT NULL,
  token_sha256 BLOB NOT NULL UNIQUE,
  pin_hash TEXT
);
CREATE TABLE IF NOT EXISTS services (
  id INTEGER PRIMARY KEY,
  unit_id INTEGER NOT NULL REFERENCES units(id),
  position INTEGER NOT NULL,
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  prefix TEXT NOT NULL,
  color TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS priorities (
  id INTEGER PRIMARY KEY,
  unit_id INTEGER NOT NULL REFERENCES units(id),
  position INTEGER NOT NULL,
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  is_priority INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS tickets (
  id INTEGER PRIMARY KEY,
  unit_id INTEGER NOT NULL REFERENCES units(id),
  service_id INTEGER NOT NULL REFERENCES services(id),
  priority_id INTEGER NOT NULL REFERENCES priorities(id),
  day TEXT NOT NULL,
  number INTEGER NOT NULL,
  label TEXT NOT NULL,
  created_at TEXT NOT NULL,
  created_unix INTEGER NOT NULL,
  utc_offset INTEGER NOT NULL,
  printer_name TEXT,
  code TEXT NOT NULL UNIQUE,
  called_at TEXT,
  UNIQUE (unit_id, day, number)
);
)sql";

}  // namespace

Result<std::unique_ptr<QueueStore>> QueueStore::open(const std::optional<std::string>& path) {
    using Opened = Result<std::unique_ptr<QueueStore>>;
    try {
        // Without a path the database lives in memory and is lost when its connection closes. A
        // DbError from here or from the schema becomes a failed Result.
        std::unique_ptr<QueueStore> store(new QueueStore(path.value_or(":memory:")));
        store->db_.exec(schema);
        return Opened::ok(std::move(store));
    } catch (const DbError& error) {
        return Opened::fail(error.what());
    }
}

bool QueueStore::has_units() {
    auto query = db_.prepare("SELECT EXISTS (SELECT 1 FROM units)");
    return query.step() && query.int64(0) != 0;
}

void QueueStore::apply_seed(const Seed& seed) {
    // One transaction spans the whole seed and is committed after the last insert. Were units
    // committed one by one, a failure partway would leave some behind, and has_units would then
    // stop the next start from seeding the rest.
    Transaction transaction(db_);
    for (const SeedWorkspace& workspace : seed.workspaces) {
        db_.prepare("INSERT INTO workspaces (name) VALUES (?1)").bind(1, workspace.name).step();
        // Read right away, because the insert into units below replaces the last id.
        const std::int64_t workspace_id = db_.last_insert_id();
        for (const SeedUnit& unit : workspace.units) {
            // The row holds the token's digest and not the token, so unit_by_token has to hash
            // what it is given in the same way.
            const Digest digest = sha256(unit.token);
            auto insert = db_.prepare(
                "INSERT INTO units (workspace_id, name, token_sha256, pin_hash) "
                "VALUES (?1, ?2, ?3, ?4)");
            insert.bind(1, workspace_id)
                .bind(2, unit.name)
                .bind_blob(3, digest.data(), digest.size());
            if (unit.pin) {
                insert.bind(4, hash_pin(*unit.pin));
            } else {
                // NULL stands for a unit without a PIN; unit_by_token then leaves pin_hash as it
                // is.
                insert.bind_null(4);
            }
            insert.step();
            const std::int64_t unit_id = db_.last_insert_id();
            // Counts from 0 in the seed's order and starts again for the priorities. The catalog
            // queries sort by it, so entries come back in the order the seed lists them.
            std::int64_t position = 0;
            for (const SeedService& service : unit.services) {
                // The prefix is a single char with no ending null, so it is bound as a view of
                // length 1.
                db_.prepare(
                       "INSERT INTO services (unit_id, position, name, description, prefix, color) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                    .bind(1, unit_id)
                    .bind(2, position++)
                    .bind(3, service.name)
                    .bind(4, service.description)
                    .bind(5, std::string_view(&service.prefix, 1))
                    .bind(6, service.color)
                    .step();
            }
            position = 0;
            for (const SeedPriority& priority : unit.priorities) {
                db_.prepare(
                       "INSERT INTO priorities (unit_id, position, name, description, is_priority) "
                       "VALUES (?1, ?2, ?3, ?4, ?5)")
                    .bind(1, unit_id)
                    .bind(2, position++)
                    .bind(3, priority.name)
                    .bind(4, priority.description)
                    .bind(5, std::int64_t{priority.is_priority ? 1 : 0})
                    .step();
            }
        }
    }
    transaction.commit();
}

std::optional<UnitRecord> QueueStore::unit_by_token(std::string_view token) {
    // Looked up by digest, so the lookup's timing says nothing about the token itself.
    const Digest digest = sha256(token);
    auto query = db_.prepare(
        "SELECT units.id, units.name, workspaces.name, units.pin_hash, units.token_sha256 "
        "FROM units JOIN workspaces ON workspaces.id = units.workspace_id "
        "WHERE units.token_sha256 = ?1");
    query.bind_blob(1, digest.data(), digest.size());
    if (!query.step()) {
        return std::nullopt;
    }
    const auto stored = query.blob(4);
    Digest stored_digest{};
    // A blob of another length would not fit the fixed-size digest copied into below, so it counts
    // as no match.
    if (stored.size() != stored_digest.size()) {
        return std::nullopt;
    }
    std::copy(stored.begin(), stored.end(), stored_digest.begin());
    if (!same_digest(stored_digest, digest)) {
        return std::nullopt;
    }
    UnitRecord unit;
    unit.id = query.int64(0);
    unit.name = query.text(1);
    unit.workspace_name = query.text(2);
    if (!query.is_null(3)) {
        unit.pin_hash = query.text(3);
    }
    return unit;
}

// Reads both kinds of catalog. The SQL must give id, name and description in columns 0 to 2,
// followed by prefix and color when services is true, or by is_priority when it is false; nothing
// checks that the flag and the query agree.
std::vector<CatalogEntry> QueueStore::catalog(std::string_view sql, std::int64_t unit_id,
                                              bool services) {
    auto query = db_.prepare(sql);
    query.bind(1, unit_id);
    std::vector<CatalogEntry> entries;
    while (query.step()) {
        CatalogEntry entry;
        entry.id = query.int64(0);
        entry.name = query.text(1);
        entry.description = query.text(2);
        if (services) {
            const std::string prefix = query.text(3);
            // An empty text has no first character to take, so 'A' is used instead.
            entry.prefix = prefix.empty() ? 'A' : prefix[0];
            entry.color = query.text(4);
        } else {
            entry.is_priority = query.int64(3) != 0;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<CatalogEntry> QueueStore::services(std::int64_t unit_id) {
    return catalog(
        "SELECT id, name, description, prefix, color FROM services WHERE unit_id = ?1 "
        "ORDER BY position",
        unit_id, true);
}

std::vector<CatalogEntry> QueueStore::priorities(std::int64_t unit_id) {
    return catalog(
        "SELECT id, name, description, is_priority FROM priorities WHERE unit_id = ?1 "
        "ORDER BY position",
        unit_id, false);
}

CatalogEntry QueueStore::add_service(std::int64_t unit_id, const SeedService& service) {
    Transaction transaction(db_);
    std::int64_t position = 0;
    {
        // MAX over no rows is NULL, which COALESCE turns into -1, so a unit's first service gets
        // position 0; after positions 0 to 2 the next is 3.
        auto last =
            db_.prepare("SELECT COALESCE(MAX(position), -1) FROM services WHERE unit_id = ?1");
        last.bind(1, unit_id);
        last.step();
        position = last.int64(0) + 1;
    }
    db_.prepare(
           "INSERT INTO services (unit_id, position, name, description, prefix, color) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, unit_id)
        .bind(2, position)
        .bind(3, service.name)
        .bind(4, service.description)
        .bind(5, std::string_view(&service.prefix, 1))
        .bind(6, service.color)
        .step();
    CatalogEntry entry;
    entry.id = db_.last_insert_id();
    entry.name = service.name;
    entry.description = service.description;
    entry.prefix = service.prefix;
    entry.color = service.color;
    transaction.commit();
    return entry;
}

IssuedTicket QueueStore::issue_ticket(std::int64_t unit_id, const CatalogEntry& service,
                                      const CatalogEntry& priority,
                                      const std::optional<std::string>& printer_name,
                                      const LocalTime& now) {
    // The day, both creation times and the offset come from the one moment passed in, so a ticket
    // issued around midnight cannot mix two days.
    const std::string day = local_day(now);
    Transaction transaction(db_);
    IssuedTicket ticket;
    {
        // Numbering starts again for each unit and local day: with no tickets yet, 0 + 1 gives 1,
        // and after 41 comes 42. Called tickets keep their rows, so calling one does not free its
        // number.
        auto last = db_.prepare(
            "SELECT COALESCE(MAX(number), 0) FROM tickets WHERE unit_id = ?1 AND day = ?2");
        last.bind(1, unit_id).bind(2, day);
        last.step();
        ticket.number = last.int64(0) + 1;
    }
    // Number 3 with prefix A and a priority entry gives "PA003". The label is stored with the
    // ticket, so tracking and call_next read it back instead of building it again.
    ticket.label = ticket_label(service.prefix, priority.is_priority,
                                static_cast<std::uint64_t>(ticket.number));
    ticket.created_at = rfc3339(now);
    ticket.code = random_code();
    // Stored beside the printed time, because tracking rebuilds a LocalTime from the seconds and
    // the offset instead of parsing created_at.
    const auto unix_seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.at.time_since_epoch()).count();

    auto insert = db_.prepare(
        "INSERT INTO tickets (unit_id, service_id, priority_id, day, number, label, created_at, "
        "created_unix, utc_offset, printer_name, code) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    // Parameter 10 is left out of this chain and bound below, as text or as NULL.
    insert.bind(1, unit_id)
        .bind(2, service.id)
        .bind(3, priority.id)
        .bind(4, day)
        .bind(5, ticket.number)
        .bind(6, ticket.label)
        .bind(7, ticket.created_at)
        .bind(8, static_cast<std::int64_t>(unix_seconds))
        .bind(9, static_cast<std::int64_t>(now.utc_offset.count()))
        .bind(11, ticket.code);
    if (printer_name) {
        insert.bind(10, *printer_name);
    } else {
        insert.bind_null(10);
    }
    insert.step();
    ticket.id = db_.last_insert_id();
    transaction.commit();
    return ticket;
}

std::optional<TrackingView> QueueStore::tracking(std::string_view code) {
    // The inner count takes tickets of the same unit and day with a lower number that are not yet
    // called: with 1 called and 2 and 3 waiting, ticket 4 has 2 ahead. Priority plays no part,
    // which matches the order in call_next.
    auto query = db_.prepare(
        "SELECT t.label, s.name, p.name, u.name, w.name, t.created_unix, t.utc_offset, "
        "t.called_at IS NOT NULL, "
        "(SELECT COUNT(*) FROM tickets e WHERE e.unit_id = t.unit_id AND e.day = t.day "
        " AND e.number < t.number AND e.called_at IS NULL) "
        "FROM tickets t JOIN services s ON s.id = t.service_id "
        "JOIN priorities p ON p.id = t.priority_id JOIN units u ON u.id = t.unit_id "
        "JOIN workspaces w ON w.id = u.workspace_id WHERE t.code = ?1");
    query.bind(1, code);
    if (!query.step()) {
        return std::nullopt;
    }
    TrackingView view;
    view.label = query.text(0);
    view.service_name = query.text(1);
    view.priority_name = query.text(2);
    view.unit_name = query.text(3);
    view.workspace_name = query.text(4);
    // Uses the offset saved at issue, so the time shown stays the same if the server's zone or
    // daylight saving changes later.
    const LocalTime issued{
        std::chrono::system_clock::time_point(std::chrono::seconds(query.int64(5))),
        std::chrono::seconds(query.int64(6))};
    view.issued_at = display_time(issued);
    view.called = query.int64(7) != 0;
    view.ahead = static_cast<std::uint64_t>(query.int64(8));
    return view;
}

std::optional<CalledTicket> QueueStore::call_next(std::int64_t unit_id, const LocalTime& now) {
    Transaction transaction(db_);
    std::int64_t id = 0;
    CalledTicket called;
    {
        // Picks the lowest waiting number of the unit for the local day of now; tickets left
        // waiting on an earlier day are not called.
        auto next = db_.prepare(
            "SELECT id, number, label FROM tickets WHERE unit_id = ?1 AND day = ?2 "
            "AND called_at IS NULL ORDER BY number LIMIT 1");
        next.bind(1, unit_id).bind(2, local_day(now));
        if (!next.step()) {
            // Nothing has been written at this point, so an empty queue needs no commit.
            return std::nullopt;
        }
        id = next.int64(0);
        called = CalledTicket{next.int64(1), next.text(2)};
    }
    // Setting called_at is what takes the ticket out of the queue: the next call passes over it,
    // and tracking reports it as called and stops counting it as ahead of others.
    db_.prepare("UPDATE tickets SET called_at = ?1 WHERE id = ?2")
        .bind(1, rfc3339(now))
        .bind(2, id)
        .step();
    transaction.commit();
    return called;
}

}  // namespace turnora::devserver
