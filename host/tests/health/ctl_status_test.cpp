// `turnora-ctl status` as monitoring agents run it: a record in a throw-away
// state folder, the kiosk lock held (or not) by this test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "common/json.h"
#include "health/state_files.h"
#include "health/time_text.h"

namespace turnora::health {
namespace {

namespace fs = std::filesystem;

// Written by hand in the documented layout: a kiosk on the attract loop whose
// last request and print succeeded; its heartbeat is put in as it is now.
constexpr const char* kServing = R"({
  "version": "1.0.1", "pid": 4242, "started_at": "2026-05-06T12:00:00.000Z",
  "alive_at": "HEARTBEAT",
  "screen": {"name": "attract", "since": "2026-05-06T12:00:05.000Z"},
  "server": {"last_success": "2026-05-06T12:00:04.000Z", "last_failure": null},
  "tickets": {"day": "2026-05-06", "today": 3, "since_start": 3},
  "print": {"last_success": "2026-05-06T12:03:00.000Z", "last_failure": null},
  "printer": null
})";

// The result of one run of the tool. `status` stays -1 when the process did not exit normally, for
// instance when a signal ended it, so it can't be mistaken for an exit code; `out` holds stdout
// and stderr together.
struct CtlRun {
    int status = -1;
    std::string out;
};

// Gives each test its own state home. Whether a kiosk "runs" depends on `kiosk_runs()` taking the
// lock, and what it last said depends on `write_record()`; the two are independent, so tests can
// combine them freely.
class CtlStatus : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "turnora-ctl-status-XXXXXX").string();
        // `mkdtemp` replaces the X's inside `pattern` itself, so the path may be copied to
        // `state_home_` only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        state_home_ = pattern;
        folder_ = state_home_ / "turnora-totem";
        fs::create_directories(folder_);
    }
    // Runs before the members are destroyed, so a lock taken by the test is still held while its
    // folder is removed.
    void TearDown() override { fs::remove_all(state_home_); }

    // The record with its heartbeat `age` old.
    void write_record(std::string text, std::chrono::seconds age = std::chrono::seconds(2)) const {
        // 9 is the length of `HEARTBEAT`. A text without the placeholder is written as it stands.
        if (const auto at = text.find("HEARTBEAT"); at != std::string::npos) {
            text.replace(at, 9, utc_text(std::chrono::system_clock::now() - age));
        }
        // The temporary stream closes at the end of this statement, so the whole record is on disk
        // before the tool is started.
        std::ofstream(folder_ / "health.json", std::ios::binary) << text;
    }
    // This test process holds the lock, not process 4242 named in the record. It stays held until
    // the fixture is destroyed.
    void kiosk_runs() { lock_ = KioskLock::acquire(folder_ / "kiosk.lock").value(); }

    // `TZ=UTC` makes the printed times equal those in the record on any machine. `args` reaches
    // the shell as it is, so callers quote their paths.
    [[nodiscard]] CtlRun ctl(const std::string& args) const {
        const std::string command = "XDG_STATE_HOME='" + state_home_.string() + "' TZ=UTC '" +
                                    TURNORA_CTL + "' status " + args + " 2>&1";
        CtlRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        std::array<char, 4096> buffer{};
        std::size_t n = 0;
        // Reading to the end before `pclose` keeps the tool from blocking on a full pipe or
        // writing into a closed one.
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
            run.out.append(buffer.data(), n);
        }
        const int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    fs::path state_home_;
    fs::path folder_;
    std::optional<KioskLock> lock_;
};

TEST_F(CtlStatus, NotRunningExitsThree) {
    const CtlRun nothing = ctl("");
    EXPECT_EQ(nothing.status, 3);
    EXPECT_EQ(nothing.out, "Turnora Totem: not running\n");

    // Its heartbeat is only two seconds old, yet without the lock the answer is still "not
    // running". The record is passed on in the JSON all the same.
    write_record(kServing);  // left behind by a kiosk that has ended
    const CtlRun json = ctl("--json");
    EXPECT_EQ(json.status, 3);
    const Json parsed = Json::parse(json.out);
    EXPECT_EQ(parsed["running"], false);
    EXPECT_EQ(parsed["healthy"], false);
    EXPECT_EQ(parsed["record"]["pid"], 4242);
}

TEST_F(CtlStatus, HealthyExitsZeroInEveryForm) {
    write_record(kServing);
    kiosk_runs();
    const CtlRun text = ctl("");
    EXPECT_EQ(text.status, 0);
    // The comparison stops before the heartbeat line, whose text depends on when the test runs.
    // The record counts 3 tickets for 2026-05-06; on any later day that count is stale, hence "0
    // today" beside "3 since start".
    EXPECT_EQ(text.out.substr(0, text.out.find("  heartbeat        ")),
              "Turnora Totem 1.0.1: healthy\n"
              "  running since    2026-05-06 12:00:00 (pid 4242)\n"
              "  screen           attract loop, since 2026-05-06 12:00:05\n"
              "  central server   last success 2026-05-06 12:00:04; last failure never\n"
              "  tickets          0 today, 3 since start\n"
              "  printing         last success 2026-05-06 12:03:00; last failure never\n"
              "  printer          not checked\n");

    const CtlRun json = ctl("--json");
    EXPECT_EQ(json.status, 0);
    const Json parsed = Json::parse(json.out);
    EXPECT_EQ(parsed["running"], true);
    EXPECT_EQ(parsed["healthy"], true);
    EXPECT_EQ(parsed["problems"], Json::array());
    EXPECT_EQ(parsed["record"]["screen"]["name"], "attract");

    const CtlRun prometheus = ctl("--prometheus");
    EXPECT_EQ(prometheus.status, 0);
    // The newlines on both sides pin a whole sample line. Without them the help line, which reads
    // "turnora_totem_up 1 when the kiosk is running.", would match even if the value were 0.
    EXPECT_NE(prometheus.out.find("\nturnora_totem_up 1\n"), std::string::npos) << prometheus.out;
    EXPECT_NE(prometheus.out.find("\nturnora_totem_healthy 1\n"), std::string::npos);
    EXPECT_NE(prometheus.out.find("\nturnora_totem_tickets_issued_total 3\n"), std::string::npos);
}

TEST_F(CtlStatus, UnhealthyExitsOneAndSaysWhy) {
    std::string failing = kServing;
    // 20 is the length of the text replaced. `find` stops at the first match, which belongs to
    // `server`; the one under `print` stays null. The failure at 12:05:00 is later than the last
    // success at 12:00:04, so it is the latest outcome.
    failing.replace(failing.find("\"last_failure\": null"), 20,
                    R"("last_failure": {"at": "2026-05-06T12:05:00.000Z", "text": "HTTP 503"})");
    write_record(failing);
    kiosk_runs();
    const CtlRun text = ctl("");
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out.substr(0, text.out.find("  running since")),
              "Turnora Totem 1.0.1: NOT healthy\n"
              "  problem: the last request to the central server failed (2026-05-06 12:05:00: "
              "HTTP 503)\n");
    const CtlRun json = ctl("--json");
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(Json::parse(json.out)["healthy"], false);
}

TEST_F(CtlStatus, AFrozenKioskIsUnhealthy) {
    write_record(kServing, std::chrono::seconds(30));
    kiosk_runs();
    const CtlRun text = ctl("");
    EXPECT_EQ(text.status, 1);
    // `rfind` from position 0 tests for a prefix. It ends at the digit 3 because the age may have
    // grown from 30 to 31 seconds by the time the tool reads the record.
    EXPECT_EQ(
        text.out.rfind("Turnora Totem 1.0.1: NOT healthy\n  problem: no sign of life for 3", 0), 0U)
        << text.out;
}

TEST_F(CtlStatus, AHalfWrittenOrMissingRecordIsUnhealthy) {
    // With the lock held, a missing record is a fault of a running kiosk, so the exit code is 1
    // and not 3.
    kiosk_runs();
    const CtlRun none = ctl("");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out,
              "Turnora Totem: NOT healthy\n  problem: no health record has been written yet\n");

    // 120 characters reach past the heartbeat and break off inside the `screen` object, so the
    // JSON is never closed.
    write_record(std::string(kServing).substr(0, 120));
    const CtlRun half = ctl("");
    EXPECT_EQ(half.status, 1);
    EXPECT_EQ(half.out,
              "Turnora Totem: NOT healthy\n  problem: the health record cannot be read: " +
                  (folder_ / "health.json").string() + " is not valid JSON\n");
}

TEST_F(CtlStatus, WritesTheExpositionAtomicallyToAFile) {
    write_record(kServing);
    kiosk_runs();
    const fs::path prom = state_home_ / "turnora_totem.prom";
    const CtlRun run = ctl("--prometheus -o '" + prom.string() + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    std::ifstream in(prom);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "# HELP turnora_totem_up 1 when the kiosk is running.");

    // Conflicting formats, an option without its value and a target that can't be written share
    // exit code 2, apart from the codes that describe the kiosk.
    EXPECT_EQ(ctl("--json --prometheus").status, 2);
    EXPECT_EQ(ctl("-o").status, 2);
    EXPECT_EQ(ctl("--prometheus -o /nonexistent/folder/x.prom").status, 2);
}

TEST_F(CtlStatus, StateDirReadsAnotherKiosksFolder) {
    // As the metrics service runs it: as root, for the kiosk user's folder,
    // whatever its own XDG_STATE_HOME says.
    write_record(kServing);
    kiosk_runs();
    // The fixture's own folder holds a healthy record and a held lock, so exit code 3 can only
    // come from the empty folder named on the command line.
    const fs::path empty = state_home_ / "empty";
    fs::create_directories(empty);
    const CtlRun elsewhere = ctl("--state-dir '" + empty.string() + "'");
    EXPECT_EQ(elsewhere.status, 3);
    EXPECT_EQ(elsewhere.out, "Turnora Totem: not running\n");

    const fs::path prom = state_home_ / "turnora_totem.prom";
    // `--state-dir` takes the folder that holds `health.json` itself, not its parent as
    // `XDG_STATE_HOME` does.
    const CtlRun here =
        ctl("--prometheus --state-dir '" + folder_.string() + "' -o '" + prom.string() + "'");
    EXPECT_EQ(here.status, 0) << here.out;
    std::ifstream in(prom);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\nturnora_totem_up 1\n"), std::string::npos) << text;

    EXPECT_EQ(ctl("--state-dir").status, 2);
    EXPECT_EQ(ctl("--state-dir ''").status, 2);
    EXPECT_EQ(ctl("--state-dir a --state-dir b").status, 2);
}

}  // namespace
}  // namespace turnora::health
