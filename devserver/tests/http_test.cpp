// The server over real HTTP on an ephemeral loopback port: the kiosk's three
// calls, the tracking page, CORS, fault injection, and the binary itself.
#include <gtest/gtest.h>

#include <httplib.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "demo_seed.h"
#include "queue_store.h"
#include "seed.h"
#include "server.h"

namespace turnora::devserver {
namespace {

using Json = nlohmann::ordered_json;
using std::chrono::hours;
using std::chrono::seconds;

// 2026-12-17T09:05:11-03:00
constexpr long long morning_unix = 1797509111;

// Time that moves only when a test advances it. Server threads read it while the test thread moves
// it, so both sides take the mutex, and now() hands out a copy made under the lock.
class FakeClock final : public Clock {
  public:
    [[nodiscard]] LocalTime now() const override {
        const std::lock_guard lock(mutex_);
        return now_;
    }
    void advance(seconds by) {
        const std::lock_guard lock(mutex_);
        // Only the instant moves; the offset stays three hours behind UTC, so the start reads
        // 12:05:11 in UTC and 09:05:11 in local time.
        now_.at += by;
    }

  private:
    mutable std::mutex mutex_;
    LocalTime now_{std::chrono::system_clock::time_point(seconds(morning_unix)), -hours(3)};
};

struct ServerSetup {
    std::optional<std::string> db_path;
    std::string seed = std::string(demo_seed_json());
    bool faults = false;
    std::optional<std::string> public_url;
};

// A DevServer running on its own thread for as long as a scope lasts. The constructor opens and
// seeds the store, binds, and starts the thread last, so the port is known when it returns and a
// failure on the way throws before there is a thread to join. The clock must outlive it.
class RunningServer {
  public:
    RunningServer(const Clock& clock, const ServerSetup& setup) {
        auto store = QueueStore::open(setup.db_path);
        if (!store) {
            throw std::runtime_error(store.error());
        }
        // A database file from an earlier run already has units; seeding it again would list each
        // of them twice.
        if (!store.value()->has_units()) {
            const auto seed = parse_seed(setup.seed);
            if (!seed) {
                throw std::runtime_error(seed.error());
            }
            store.value()->apply_seed(seed.value());
        }
        ServerConfig config;
        config.cors = CorsPolicy{{"http://localhost:1420"}, false};
        config.faults = setup.faults;
        config.public_url = setup.public_url;
        server_ = std::make_unique<DevServer>(std::move(store).value(), clock, config);
        const auto port = server_->bind();
        if (!port) {
            throw std::runtime_error(port.error());
        }
        port_ = port.value();
        // The thread keeps a pointer to this object, which is one reason it can be neither copied
        // nor moved.
        thread_ = std::thread([this] { server_->run(); });
    }
    ~RunningServer() {
        // The order matters: run() serves until stop(), so joining first would wait forever. The
        // join also comes before server_ is destroyed, as DevServer requires, and a std::thread
        // destroyed while still joinable would end the process.
        server_->stop();
        thread_.join();
    }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;
    RunningServer(RunningServer&&) = delete;
    RunningServer& operator=(RunningServer&&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] httplib::Client client() const {
        httplib::Client client("127.0.0.1", port_);
        // Paths go out as written, so each test decides for itself which characters are
        // percent-encoded.
        client.set_url_encode(false);
        return client;
    }

  private:
    std::unique_ptr<DevServer> server_;
    std::thread thread_;
    int port_ = 0;
};

// A throw-away folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        // mkdtemp writes the chosen name over the X's in place, so it needs a modifiable string,
        // and path_ is taken from it only afterwards.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "devserver-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir(TempDir&&) = delete;
    TempDir& operator=(TempDir&&) = delete;
    [[nodiscard]] std::string file(const char* name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// The token travels in a header and goes in raw. The result is empty when no answer came, so check
// it before reading a status wherever that can happen.
httplib::Result issue(httplib::Client& client, const std::string& token, const std::string& body) {
    return client.Post("/api/tickets", {{"Authorization", "Bearer " + token}}, body,
                       "application/json");
}

// Here the token is part of the path: a caller must percent-encode any slash or question mark in
// it.
httplib::Result verify(httplib::Client& client, const std::string& token, const std::string& body) {
    return client.Post("/api/devices/" + token + "/pin/verify", body, "application/json");
}

// Needs a result that holds an answer. A body that is not JSON throws, which fails the test.
Json body_of(const httplib::Result& result) {
    return Json::parse(result->body);
}

// Each test gets a fresh clock set to the same morning. As a fixture member it outlives any server
// declared inside the test body.
class DevServerHttp : public ::testing::Test {
  protected:
    FakeClock clock_;
};

TEST_F(DevServerHttp, TotemGivesTheUnitsDataInSeedOrder) {
    const RunningServer server(clock_, {});
    auto client = server.client();
    const auto result = client.Get("/api/totem/demo-norte");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=utf-8");
    // Comparing the whole text also fixes the order of the keys and shows that a service without a
    // description has no such key, rather than an empty one. Ids run on across units: Centro's
    // four services and two priorities come first, so Norte's start at 5 and 3.
    EXPECT_EQ(result->body,
              R"({"workspace":{"name":"Prefeitura de Exemplo","unit":{"name":"Unidade Norte",)"
              R"("has_pin":false,"services":[{"id":5,"name":"Atendimento Geral"},)"
              R"({"id":6,"name":"Emissão de Documentos","description":"RG, CPF e certidões"},)"
              R"({"id":7,"name":"Assistência Social"},{"id":8,"name":"Ouvidoria"},)"
              R"({"id":9,"name":"Regularização Fundiária e Obras Privadas",)"
              R"("description":"Lotes, escrituras e alvarás de obra"}],)"
              R"("priorities":[{"id":3,"name":"Prioritário","description":)"
              R"("Idosos, gestantes, pessoas com deficiência"},{"id":4,"name":"Comum"}]}}})");

    const auto centro = client.Get("/api/totem/demo-centro");
    ASSERT_TRUE(centro);
    EXPECT_EQ(body_of(centro)["workspace"]["unit"]["has_pin"], true);

    const auto unknown = client.Get("/api/totem/demo-sul");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_TRUE(body_of(unknown).contains("error"));
}

TEST_F(DevServerHttp, ATokenWithSlashOrQuestionMarkIsOnePathSegment) {
    ServerSetup setup;
    // The token holds the two characters that normally end a path segment and a path. In a URL,
    // kiosk/1?x=2 has to be written kiosk%2F1%3Fx%3D2.
    setup.seed = R"({"workspaces": [{"name": "W", "units": [{"name": "Guichê 1/2",
        "token": "kiosk/1?x=2", "pin": "1234",
        "services": [{"name": "S", "prefix": "S"}], "priorities": [{"name": "Comum"}]}]}]})";
    const RunningServer server(clock_, setup);
    auto client = server.client();

    // Works only if the path is split into segments before it is decoded; decoded first, the token
    // would fall apart at its slash.
    const auto encoded = client.Get("/api/totem/kiosk%2F1%3Fx%3D2");
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->status, 200);
    EXPECT_EQ(body_of(encoded)["workspace"]["unit"]["name"], "Guichê 1/2");

    // Unencoded, this is a path with one segment too many plus a query, so it does not reach the
    // unit.
    const auto split = client.Get("/api/totem/kiosk/1?x=2");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->status, 404);
    // Here the token ends at the question mark and reads kiosk/1, which is not a unit's token.
    const auto cut = client.Get("/api/totem/kiosk%2F1?x=2");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->status, 404);

    const auto pin = verify(client, "kiosk%2F1%3Fx%3D2", R"({"pin":"1234"})");
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->status, 200);
    // The same token needs no encoding in the Authorization header.
    const auto ticket = issue(client, "kiosk/1?x=2", R"({"service_id":1,"priority_id":1})");
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->status, 201);
}

TEST_F(DevServerHttp, PinVerifyAnswers) {
    const RunningServer server(clock_, {});
    auto client = server.client();
    struct Case {
        const char* token;
        const char* body;
        int status;
    };
    // The rows share one server, so wrong tries add up. Each unit gets just one here, well below
    // the five that lock a device. A body that is not an object with a string "pin" gives 400,
    // which is a different answer from a wrong PIN.
    const std::vector<Case> cases = {
        {"demo-centro", R"({"pin":"2468"})", 200}, {"demo-centro", R"({"pin":"1357"})", 401},
        {"demo-norte", R"({"pin":"2468"})", 401},  // no PIN: nothing is right
        {"demo-sul", R"({"pin":"2468"})", 404},    {"demo-centro", "not json", 400},
        {"demo-centro", R"({"pin":2468})", 400},   {"demo-centro", R"({})", 400},
        {"demo-centro", R"(["2468"])", 400},
    };
    for (const Case& c : cases) {
        const auto result = verify(client, c.token, c.body);
        ASSERT_TRUE(result) << c.body;
        EXPECT_EQ(result->status, c.status) << c.token << ' ' << c.body;
    }
    EXPECT_EQ(verify(client, "demo-centro", R"({"pin":"2468"})")->body, R"({"verified":true})");
}

TEST_F(DevServerHttp, FiveWrongPinsWithinAMinuteLockTheDeviceOut) {
    const RunningServer server(clock_, {});
    auto client = server.client();
    // The tries fall at 0, 5, 10, 15 and 20 seconds, and the clock stands at 25 when the loop
    // ends, so all five are less than a minute old.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(verify(client, "demo-centro", R"({"pin":"0000"})")->status, 401) << i;
        clock_.advance(seconds(5));
    }
    EXPECT_EQ(verify(client, "demo-centro", R"({"pin":"0000"})")->status, 429);
    EXPECT_EQ(verify(client, "demo-centro", R"({"pin":"2468"})")->status, 429)
        << "locked out even for the right PIN";

    // The tries are now 65, 60, 55, 50 and 45 seconds old, so at most four still count. The two
    // refused with 429 are 40 seconds old; had they counted as well, at least five would remain
    // and the device would still be locked.
    clock_.advance(seconds(40));  // the first wrong try is now 65 s old
    EXPECT_EQ(verify(client, "demo-centro", R"({"pin":"2468"})")->status, 200);
    EXPECT_EQ(verify(client, "demo-centro", R"({"pin":"0000"})")->status, 401)
        << "the right PIN forgot the wrong tries";
}

TEST_F(DevServerHttp, ATicketIsIssuedWithItsLabelTimeAndTrackingAddress) {
    const RunningServer server(clock_, {});
    auto client = server.client();
    const auto result = issue(client, "demo-centro",
                              R"({"service_id":2,"priority_id":1,"printer_name":"EPSON TM-T20"})");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 201);
    const Json body = body_of(result);
    // Json is the ordered kind, so dump() keeps the keys as they were received and the comparison
    // covers their order too. The label PE001 is P for the priority, E for the service and the
    // number padded to three digits.
    EXPECT_EQ(body["ticket"].dump(),
              R"({"id":1,"number":1,"label":"PE001","created_at":"2026-12-17T09:05:11-03:00",)"
              R"("service":{"name":"Emissão de Documentos","color":"#16a34a"},)"
              R"("priority":{"name":"Prioritário"}})");
    const std::string url = body["tracking_url"];
    // With no public_url set, the address is built from the bind address and the port that was
    // really chosen. The code after /t/ is 32 hex digits.
    const std::regex shape("http://127\\.0\\.0\\.1:" + std::to_string(server.port()) +
                           "/t/[0-9a-f]{32}");
    EXPECT_TRUE(std::regex_match(url, shape)) << url;

    // The same request again must give another address, so the code cannot depend on the request
    // alone.
    const auto second = issue(client, "demo-centro", R"({"service_id":2,"priority_id":1})");
    EXPECT_NE(body_of(second)["tracking_url"], url);
}

TEST_F(DevServerHttp, TicketsAreNumberedPerUnitAndPerLocalDay) {
    const RunningServer server(clock_, {});
    auto client = server.client();
    struct Case {
        const char* token;
        const char* body;
        int number;
        const char* label;
    };
    // The order of the rows matters, because each takes the next number of its unit. Centro gets
    // 1, 2, 3 and Norte 1, 2, whatever the service, although the rows are interleaved. Priorities
    // 1 and 3 put a P before the service's letter: service 2 with priority 1 gives PE002. The
    // fourth row sends its ids as strings, which are accepted like numbers.
    const std::vector<Case> today = {
        {"demo-centro", R"({"service_id":1,"priority_id":2})", 1, "A001"},
        {"demo-centro", R"({"service_id":2,"priority_id":1})", 2, "PE002"},
        {"demo-norte", R"({"service_id":5,"priority_id":4})", 1, "A001"},
        {"demo-centro", R"({"service_id":"3","priority_id":"2"})", 3, "S003"},
        {"demo-norte", R"({"service_id":8,"priority_id":3})", 2, "PO002"},
    };
    for (const Case& c : today) {
        const auto result = issue(client, c.token, c.body);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 201) << result->body;
        EXPECT_EQ(body_of(result)["ticket"]["number"], c.number) << c.body;
        EXPECT_EQ(body_of(result)["ticket"]["label"], c.label) << c.body;
    }
    clock_.advance(hours(14) + std::chrono::minutes(55));  // 00:00:11 the next day, local time
    // Centro had reached 3; eleven seconds past local midnight it starts again at 1.
    const auto tomorrow = issue(client, "demo-centro", R"({"service_id":4,"priority_id":2})");
    EXPECT_EQ(body_of(tomorrow)["ticket"]["label"], "O001");
    EXPECT_EQ(body_of(tomorrow)["ticket"]["created_at"], "2026-12-18T00:00:11-03:00");
}

TEST_F(DevServerHttp, TicketRequestErrors) {
    const RunningServer server(clock_, {});
    auto client = server.client();
    struct Case {
        const char* authorization;  // nullptr: no header
        const char* body;
        int status;
    };
    // Three groups of refusals. A missing, unknown or wrongly formed bearer token gives 401; a
    // body of the wrong shape or type gives 400; ids of an accepted type that name nothing in this
    // unit give 422. So true and 1.5 are 400, while the string "x" and -1 are 422, and so are ids
    // that exist but belong to Norte.
    const std::vector<Case> cases = {
        {nullptr, R"({"service_id":1,"priority_id":1})", 401},
        {"Bearer demo-sul", R"({"service_id":1,"priority_id":1})", 401},
        {"Bearer ", R"({"service_id":1,"priority_id":1})", 401},
        {"Basic demo-centro", R"({"service_id":1,"priority_id":1})", 401},
        {"Bearer demo-centro", "not json", 400},
        {"Bearer demo-centro", "[1,1]", 400},
        {"Bearer demo-centro", R"({"priority_id":1})", 400},
        {"Bearer demo-centro", R"({"service_id":true,"priority_id":1})", 400},
        {"Bearer demo-centro", R"({"service_id":1.5,"priority_id":1})", 400},
        {"Bearer demo-centro", R"({"service_id":1,"priority_id":1,"printer_name":5})", 400},
        {"Bearer demo-centro", R"({"service_id":99,"priority_id":1})", 422},
        {"Bearer demo-centro", R"({"service_id":"x","priority_id":1})", 422},
        {"Bearer demo-centro", R"({"service_id":-1,"priority_id":1})", 422},
        {"Bearer demo-centro", R"({"service_id":5,"priority_id":1})", 422},  // Norte's
        {"Bearer demo-centro", R"({"service_id":1,"priority_id":3})", 422},  // Norte's
    };
    for (const Case& c : cases) {
        // Built anew for each row, so that a row with nullptr really sends no Authorization
        // header.
        httplib::Headers headers;
        if (c.authorization != nullptr) {
            headers.emplace("Authorization", c.authorization);
        }
        const auto result = client.Post("/api/tickets", headers, c.body, "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status)
            << (c.authorization ? c.authorization : "-") << ' ' << c.body;
        EXPECT_TRUE(body_of(result).contains("error")) << c.body;
    }
    // A null priority counts as malformed, not as a ticket without priority.
    const auto first = issue(client, "demo-centro", R"({"service_id":1,"priority_id":null})");
    EXPECT_EQ(first->status, 400);
    // Refusals must come before a number is taken, otherwise the day's first real ticket would not
    // be number 1.
    const auto ok = issue(client, "demo-centro", R"({"service_id":1,"priority_id":2})");
    EXPECT_EQ(body_of(ok)["ticket"]["number"], 1) << "failed requests use no numbers";
}

TEST_F(DevServerHttp, NumberingContinuesAfterARestartWithTheSameDatabase) {
    const TempDir dir;
    ServerSetup setup;
    setup.db_path = dir.file("queue.db");
    {
        // The inner scope ends the first server, and with it its database connection, before the
        // second one opens the same file.
        const RunningServer server(clock_, setup);
        auto client = server.client();
        issue(client, "demo-centro", R"({"service_id":1,"priority_id":2})");
        issue(client, "demo-centro", R"({"service_id":1,"priority_id":2,"printer_name":"Balcão"})");
    }
    // Set for the second run only, so the address checked below can come only from the new
    // configuration and not from the database.
    setup.public_url = "https://filas.example";
    const RunningServer server(clock_, setup);
    auto client = server.client();
    const auto third = issue(client, "demo-centro", R"({"service_id":1,"priority_id":2})");
    ASSERT_TRUE(third);
    // Two tickets were issued before the restart, so the third continues at A003 with id 3.
    EXPECT_EQ(body_of(third)["ticket"]["label"], "A003");
    EXPECT_TRUE(
        body_of(third)["tracking_url"].get<std::string>().starts_with("https://filas.example/t/"));
    EXPECT_EQ(body_of(third)["ticket"]["id"], 3);
    // Four services, not eight: the second start found units in the file and left the seed out.
    const auto totem = client.Get("/api/totem/demo-centro");
    EXPECT_EQ(body_of(totem)["workspace"]["unit"]["services"].size(), 4u) << "seeded once";

    // What is kept on disk: the printer's name, the PIN only as a hash.
    sqlite3* raw = nullptr;
    // A second, read-only connection looks at the file directly while the server still has it
    // open.
    ASSERT_EQ(sqlite3_open_v2(setup.db_path->c_str(), &raw, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    std::vector<std::string> rows;
    // It captures nothing, so it converts to the plain function pointer sqlite3_exec wants, and
    // the vector arrives through the void pointer instead. An SQL NULL comes as a null pointer and
    // is stored as "-". Returning 0 lets the query go on; any other value would abort it.
    const auto collect = [](void* out, int columns, char** values, char**) {
        for (int i = 0; i < columns; ++i) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(values[i] ? values[i] : "-");
        }
        return 0;
    };
    sqlite3_exec(db.get(), "SELECT printer_name FROM tickets ORDER BY id", collect, &rows, nullptr);
    sqlite3_exec(db.get(), "SELECT pin_hash FROM units WHERE pin_hash IS NOT NULL", collect, &rows,
                 nullptr);
    // Three tickets plus the one unit that has a PIN. The queries append to the same vector, so
    // rows 0 to 2 are printer names and row 3 is the hash.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "-");
    EXPECT_EQ(rows[1], "Balcão");
    EXPECT_EQ(rows[2], "-");
    // The whole cell must match: the scheme's name, a decimal number, then 16 and 32 bytes in hex,
    // parted by dollar signs.
    EXPECT_TRUE(
        std::regex_match(rows[3], std::regex(R"(pbkdf2-sha256\$\d+\$[0-9a-f]{32}\$[0-9a-f]{64})")))
        << rows[3];
}

TEST_F(DevServerHttp, TheTrackingPageShowsTheTicketAndHowManyAreAhead) {
    const RunningServer server(clock_, {});
    auto client = server.client();
    std::vector<std::string> paths;
    // Three tickets in order of issue. The last has the preferential priority, which must not move
    // it forward in the count below.
    for (const char* body :
         {R"({"service_id":1,"priority_id":2})", R"({"service_id":2,"priority_id":2})",
          R"({"service_id":3,"priority_id":1})"}) {
        const std::string url = body_of(issue(client, "demo-centro", body))["tracking_url"];
        // The client already knows host and port, so only the path from /t/ on is kept.
        paths.push_back(url.substr(url.find("/t/")));
    }
    const auto third = client.Get(paths[2]);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 200);
    EXPECT_EQ(third->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // The last text shows that both earlier tickets count as ahead, though their priority is
    // lower.
    for (const char* text : {"PS003", "Unidade Centro", "Assistência Social", "Prioritário",
                             "17/12/2026 às 09:05", "Há 2 senhas na sua frente."}) {
        EXPECT_NE(third->body.find(text), std::string::npos) << text;
    }

    // Calls the earliest waiting ticket, so every other page moves up by one: the third goes from
    // two ahead to one, the second from one to none, and the first is marked as called.
    const auto called = client.Post("/api/dev/call-next", {{"Authorization", "Bearer demo-centro"}},
                                    "", "application/json");
    ASSERT_TRUE(called);
    EXPECT_EQ(called->body, R"({"called":{"number":1,"label":"A001"}})");
    EXPECT_NE(client.Get(paths[2])->body.find("Há 1 senha na sua frente."), std::string::npos);
    EXPECT_NE(client.Get(paths[1])->body.find("Você é o próximo."), std::string::npos);
    EXPECT_NE(client.Get(paths[0])->body.find("Sua senha já foi chamada."), std::string::npos);

    // The code has the right shape but belongs to no ticket. The visitor gets a readable page with
    // the 404, not a JSON error.
    const auto unknown = client.Get("/t/00000000000000000000000000000000");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_NE(unknown->body.find("Senha não encontrada"), std::string::npos);
}

TEST_F(DevServerHttp, CorsAnswersOnlyAllowedOrigins) {
    const RunningServer server(clock_, {});
    auto client = server.client();
    // What a browser asks before it sends a POST with JSON and an Authorization header from
    // another origin. The question carries no token itself, so it has to be answered without one.
    const httplib::Headers preflight = {
        {"Origin", "http://localhost:1420"},
        {"Access-Control-Request-Method", "POST"},
        {"Access-Control-Request-Headers", "authorization,content-type"}};
    const auto allowed = client.Options("/api/tickets", preflight);
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->status, 204);
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), "http://localhost:1420");
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Headers"),
              "Content-Type, Authorization");
    EXPECT_EQ(allowed->get_header_value("Access-Control-Max-Age"), "600");
    // Tells caches that the answer depends on the Origin header; without it, one origin's stored
    // answer could be served to another.
    EXPECT_EQ(allowed->get_header_value("Vary"), "Origin");

    const auto refused = client.Options(
        "/api/devices/demo-centro/pin/verify",
        {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "POST"}});
    ASSERT_TRUE(refused);
    // A refused origin must get no Access-Control header at all. rfind with position 0 looks only
    // at the start of the name, so it works as a prefix test.
    for (const auto& [name, value] : refused->headers) {
        EXPECT_NE(name.rfind("Access-Control-", 0), 0u) << name;
    }

    const auto read = client.Get("/api/totem/demo-centro", {{"Origin", "http://localhost:1420"}});
    EXPECT_EQ(read->get_header_value("Access-Control-Allow-Origin"), "http://localhost:1420");
    // Only the port differs, which already makes it another origin. The data is still sent with
    // 200; keeping the page from reading it is the browser's part, done when the allow header is
    // absent.
    const auto other = client.Get("/api/totem/demo-centro", {{"Origin", "http://localhost:1421"}});
    EXPECT_EQ(other->status, 200);
    EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
    EXPECT_EQ(other->get_header_value("Vary"), "Origin");
}

TEST_F(DevServerHttp, FaultsChangeTheNextAnswersOfTheirRoute) {
    ServerSetup setup;
    setup.faults = true;
    const RunningServer server(clock_, setup);
    auto client = server.client();
    // Gives the status of adding a rule, or -1 when no answer came, so a lost connection shows up
    // as a failed comparison.
    const auto add = [&](const char* rule) {
        const auto result = client.Post("/__faults", rule, "application/json");
        return result ? result->status : -1;
    };

    // With "times" at 1 the rule is used up by the first matching request, and the second is
    // answered normally.
    ASSERT_EQ(add(R"({"route":"GET /api/totem","status":503,"times":1})"), 201);
    EXPECT_EQ(client.Get("/api/totem/demo-centro")->status, 503);
    EXPECT_EQ(client.Get("/api/totem/demo-centro")->status, 200) << "times ran out";

    ASSERT_EQ(add(R"({"route":"POST /api/tickets","malformed":true,"times":1})"), 201);
    const auto malformed =
        client.Post("/api/tickets",
                    {{"Authorization", "Bearer demo-centro"}, {"Origin", "http://localhost:1420"}},
                    R"({"service_id":1,"priority_id":2})", "application/json");
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->status, 200);
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value that
    // can be checked.
    EXPECT_TRUE(Json::parse(malformed->body, nullptr, false).is_discarded()) << malformed->body;
    EXPECT_EQ(malformed->get_header_value("Access-Control-Allow-Origin"), "http://localhost:1420")
        << "the page can still read it";

    // The rule names the route without the device token that stands in the real path, so one rule
    // covers every device.
    ASSERT_EQ(add(R"({"route":"POST /api/devices/pin/verify","drop":true,"times":1})"), 201);
    const auto dropped = verify(client, "demo-centro", R"({"pin":"2468"})");
    // A dropped request gets no HTTP answer at all, not even an error status, so the result itself
    // is empty.
    EXPECT_FALSE(dropped) << "answered " << (dropped ? dropped->status : 0);
    EXPECT_EQ(verify(client, "demo-centro", R"({"pin":"2468"})")->status, 200);

    ASSERT_EQ(add(R"({"route":"GET /api/totem","delay_ms":20,"times":1})"), 201);
    const auto delayed = client.Get("/api/totem/demo-centro");
    ASSERT_TRUE(delayed);
    EXPECT_EQ(delayed->status, 200) << "a delay alone answers normally";
    EXPECT_EQ(body_of(delayed)["workspace"]["unit"]["name"], "Unidade Centro");

    // Without "times" the rule stays in force until the faults are cleared, hence two failures in
    // a row here.
    ASSERT_EQ(add(R"({"route":"GET /api/totem","status":500})"), 201);
    EXPECT_EQ(client.Get("/api/totem/demo-centro")->status, 500);
    EXPECT_EQ(client.Get("/api/totem/demo-centro")->status, 500);
    EXPECT_EQ(client.Delete("/__faults")->status, 200);
    EXPECT_EQ(client.Get("/api/totem/demo-centro")->status, 200);

    // A rule that names a route but no effect is refused.
    EXPECT_EQ(add(R"({"route":"GET /api/totem"})"), 400);
    // Number 1 is still free, because the malformed answer was given in place of the handler, not
    // after it.
    const auto ticket = issue(client, "demo-centro", R"({"service_id":1,"priority_id":2})");
    EXPECT_EQ(body_of(ticket)["ticket"]["number"], 1) << "the malformed answer issued nothing";
}

TEST_F(DevServerHttp, AHeldRequestWaitsUnansweredUntilTheFaultsAreCleared) {
    ServerSetup setup;
    setup.faults = true;
    const RunningServer server(clock_, setup);
    auto control = server.client();
    ASSERT_EQ(control
                  .Post("/__faults", R"({"route":"POST /api/tickets","hold":true,"times":1})",
                        "application/json")
                  ->status,
              201);
    // The held request blocks its caller, so it runs on another thread with its own client, while
    // control stays free to clear the faults.
    auto held = std::async(std::launch::async, [&server] {
        auto client = server.client();
        return issue(client, "demo-centro", R"({"service_id":1,"priority_id":2})");
    });
    // Not ready after 300 ms stands for "held"; an ordinary answer on loopback takes far less.
    EXPECT_EQ(held.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "a held request is not answered";
    EXPECT_EQ(control.Get("/api/totem/demo-centro")->status, 200) << "other routes still answer";

    // Clearing the faults is also what wakes the requests being held.
    ASSERT_EQ(control.Delete("/__faults")->status, 200);
    // The five seconds are only a limit, so that a request never released fails here instead of
    // blocking in get().
    ASSERT_EQ(held.wait_for(seconds(5)), std::future_status::ready);
    const auto answer = held.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 201) << "released, it is answered normally";
    EXPECT_EQ(body_of(answer)["ticket"]["number"], 1);
}

TEST_F(DevServerHttp, StoppingTheServerReleasesHeldRequests) {
    ServerSetup setup;
    setup.faults = true;
    // Declared outside the server's scope on purpose. The future of std::async waits in its
    // destructor, so inside the scope it would wait for the held request before the server had
    // been told to stop.
    std::future<httplib::Result> held;
    {
        const RunningServer server(clock_, setup);
        auto control = server.client();
        ASSERT_EQ(
            control
                .Post("/__faults", R"({"route":"GET /api/totem","hold":true})", "application/json")
                ->status,
            201);
        held = std::async(std::launch::async,
                          [&server] { return server.client().Get("/api/totem/demo-centro"); });
        // Gives the request time to reach the server and be held. It also means the other thread
        // has finished using the server object long before that goes away; from then on it uses
        // only its own client.
        ASSERT_EQ(held.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    }  // stops the server: this must not wait for the ten-minute hold
    // Only that the request ends is checked; what it is answered during a stop is left open.
    EXPECT_EQ(held.wait_for(seconds(5)), std::future_status::ready);
}

TEST_F(DevServerHttp, AServiceAddedToAUnitIsListedLastAndCanBeChosen) {
    const RunningServer server(clock_, {});
    auto client = server.client();
    // A null token sends no Authorization header, which the 401 check further down relies on.
    const auto add = [&](const char* token, const char* body) {
        httplib::Headers headers;
        if (token != nullptr) {
            headers.emplace("Authorization", std::string("Bearer ") + token);
        }
        return client.Post("/api/dev/services", headers, body, "application/json");
    };
    const auto added = add("demo-norte", R"({"name":"Vacinação","prefix":"V","color":"#2E7D32"})");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->status, 201);
    // Nine services come from the seed, four in Centro and five in Norte, so the new one gets id
    // 10.
    EXPECT_EQ(added->body, R"({"service":{"id":10,"name":"Vacinação"}})");

    const auto services =
        body_of(client.Get("/api/totem/demo-norte"))["workspace"]["unit"]["services"];
    // The five from the seed plus the new one, which must come last.
    ASSERT_EQ(services.size(), 6u);
    EXPECT_EQ(services.back()["name"], "Vacinação");
    // The new service works at once, without a restart. Priority 4 adds no P, so the label is just
    // the new letter and the number: V001.
    const auto ticket = issue(client, "demo-norte", R"({"service_id":10,"priority_id":4})");
    EXPECT_EQ(body_of(ticket)["ticket"]["label"], "V001");
    EXPECT_EQ(body_of(ticket)["ticket"]["service"]["color"], "#2E7D32");
    EXPECT_EQ(body_of(client.Get("/api/totem/demo-centro"))["workspace"]["unit"]["services"].size(),
              4u)
        << "other units keep theirs";

    EXPECT_EQ(add(nullptr, R"({"name":"X","prefix":"X"})")->status, 401);
    // Breaks the rule twice, with two letters and in lower case. The message names the field, so a
    // caller can see what to correct.
    const auto bad = add("demo-norte", R"({"name":"X","prefix":"xy"})");
    EXPECT_EQ(bad->status, 400);
    EXPECT_EQ(body_of(bad)["error"], "service.prefix: must be one letter A-Z");
}

TEST_F(DevServerHttp, FaultInjectionIsOffUnlessEnabled) {
    const RunningServer server(clock_, {});
    auto client = server.client();
    const auto result =
        client.Post("/__faults", R"({"route":"GET /api/totem","status":500})", "application/json");
    ASSERT_TRUE(result);
    // Switched off, the path answers 404, and the request after it shows that the rule was not
    // stored.
    EXPECT_EQ(result->status, 404);
    EXPECT_EQ(client.Get("/api/totem/demo-centro")->status, 200);
}

// The binary as scripts use it: a readiness line with the chosen port, clean stop on SIGTERM.
class ChildServer {
  public:
    // Starts the binary with its standard output connected to a pipe that first_line() reads.
    // Standard error is left as it is and shows up among the test's own output.
    explicit ChildServer(std::vector<std::string> args) {
        int out[2] = {-1, -1};
        if (pipe(out) != 0) {
            throw std::runtime_error("pipe failed");
        }
        // Done before the pointers below are taken: inserting into args later would move the
        // strings and leave argv pointing at the old ones.
        args.insert(args.begin(), DEVSERVER_BINARY);
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        // execv finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // Between fork and exec the child makes only plain system calls, since the copied
            // process may hold locks of threads that no longer exist in it.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execv(argv[0], argv.data());
            // Reached only when execv failed. 127 is what a shell reports for a command it cannot
            // run, and _exit leaves out the exit handlers and buffered output copied from the
            // parent.
            _exit(127);
        }
        // The parent must give up its write end, otherwise reading would never see the end of the
        // stream after the child has exited.
        close(out[1]);
        stdout_ = out[0];
    }
    ~ChildServer() {
        // stop() sets pid_ to -1 once it has collected the child, so this runs only when a test
        // left early. The wait after the kill keeps no zombie process behind.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(stdout_);
    }
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;
    ChildServer(ChildServer&&) = delete;
    ChildServer& operator=(ChildServer&&) = delete;

    // The first line on standard output; empty when none came within the guard time.
    std::string first_line() {
        std::string line;
        pollfd ready{stdout_, POLLIN, 0};
        char c = 0;
        // Reads one byte at a time, so nothing after the newline is taken from the pipe. The ten
        // seconds apply to each byte, not to the whole line, and when the stream ends early the
        // part read so far is returned.
        while (poll(&ready, 1, 10000) == 1 && read(stdout_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }
    int stop(int signal_number) {
        // Signal 0 delivers nothing, so stop(0) simply waits until the child exits by itself.
        kill(pid_, signal_number);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // A death by signal is reported as a shell does, as 128 plus its number: a SIGTERM that
        // was not handled would give 143, which cannot be taken for a clean 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
    int stdout_ = -1;
};

TEST(DevServerBinary, PrintsWhereItListensAndStopsCleanlyOnSignals) {
    const TempDir dir;
    // Both rounds use the same file, so the second also starts on a database that the first one
    // left behind.
    for (const int signal_number : {SIGTERM, SIGINT}) {
        ChildServer child({"--port", "0", "--db", dir.file("queue.db")});
        const std::string line = child.first_line();
        std::smatch port;
        // The line must match from start to end, since scripts read the port from it. The
        // bracketed digits are the port chosen for "--port 0".
        ASSERT_TRUE(std::regex_match(
            line, port, std::regex(R"(turnora-devserver listening on http://127\.0\.0\.1:(\d+))")))
            << line;
        httplib::Client client("127.0.0.1", std::stoi(port[1]));
        const auto totem = client.Get("/api/totem/demo-centro");
        ASSERT_TRUE(totem);
        EXPECT_EQ(totem->status, 200);
        // Exit code 0 means the program caught the signal and ended by itself.
        EXPECT_EQ(child.stop(signal_number), 0);
    }
}

TEST(DevServerBinary, RefusesBadFlagsAndBadSeeds) {
    const TempDir dir;
    {
        // The port is not a number. A wrong command line gives 2, unlike the 1 for a seed that
        // cannot be used.
        ChildServer child({"--port", "http"});
        EXPECT_EQ(child.stop(0), 2);
    }
    const std::string seed = dir.file("seed.json");
    std::FILE* file = std::fopen(seed.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // Valid JSON, but without a single workspace, so it is the content that gets refused and not
    // the syntax.
    std::fputs(R"({"workspaces": []})", file);
    // Closed before the child starts, so that the buffered text is really in the file when the
    // child reads it.
    std::fclose(file);
    ChildServer child({"--port", "0", "--seed", seed});
    EXPECT_EQ(child.stop(0), 1);
}

}  // namespace
}  // namespace turnora::devserver
