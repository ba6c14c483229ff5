// `turnora-ctl ticket` run as a support person runs it, on payload files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "common/app_handle.h"
#include "escpos/code_pages.h"
#include "model/print_ticket_payload.h"
#include "printing/logo_lookup.h"
#include "printing/printing_service.h"

namespace turnora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The same ticket is written three times: here, as an array below, and as a struct in `payload()`.
// A value changed in one must be changed in all three, or the byte comparisons fail.
constexpr const char* kPayload = R"({
  "printer_name": null, "ticket_id": 42, "ticket_number": 7, "ticket_label": "P007",
  "service_name": "Emissão de RG", "service_color": "#0af", "priority_name": "Prioritário",
  "unit_name": "Unidade Centro", "workspace_name": "Prefeitura",
  "created_at": "2024-05-01 14:05:09", "tracking_url": "https://fila.example.org/t/42"
})";

// Without names the values count by position, so they must stand in the same order as the fields
// of the object above.
constexpr const char* kPayloadAsArray =
    R"([null, 42, 7, "P007", "Emissão de RG", "#0af", "Prioritário", "Unidade Centro",
        "Prefeitura", "2024-05-01 14:05:09", "https://fila.example.org/t/42"])";

// Built field by field and not parsed, so the expected bytes do not depend on the JSON reader
// under test. `printer_name` keeps its default, as the JSON gives null for it.
model::PrintTicketPayload payload() {
    model::PrintTicketPayload p;
    p.ticket_id = 42;
    p.ticket_number = 7;
    p.ticket_label = "P007";
    p.service_name = "Emissão de RG";
    p.service_color = "#0af";
    p.priority_name = "Prioritário";
    p.unit_name = "Unidade Centro";
    p.workspace_name = "Prefeitura";
    p.created_at = "2024-05-01 14:05:09";
    p.tracking_url = "https://fila.example.org/t/42";
    return p;
}

// What `print_ticket` composes for the payload in the tool's place: the same
// working directory, and the tool's own install folders for the logo search.
Bytes composed_by_print_ticket(const std::optional<escpos::CodeTable>& code_table = std::nullopt) {
    // The install folders are worked out from the tool's own path: for /x/bin/turnora-ctl they are
    // /x/share/turnora-totem and /x/bin.
    const fs::path tool_dir = fs::path(TURNORA_CTL).parent_path();
    const AppHandle app(tool_dir.parent_path() / "share/turnora-totem", tool_dir);
    // Composed afresh in this process on each call, so a change to the ticket needs no stored file
    // updated. Log lines are dropped. The logo search depends on the current directory, so callers
    // must be in the same one as the tool.
    return printing::build_ticket_bytes(
        payload(), printing::logo_candidates(app), [](std::string_view) {}, code_table);
}

Bytes read_bytes(const fs::path& path) {
    // A file that cannot be opened gives an empty result and no error, so callers check the size
    // or compare with bytes known not to be empty. Binary mode keeps every byte as it is.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const fs::path& path) {
    // Goes through the bytes, so zeros inside the file are kept. Standard output may hold a
    // printer's command stream and not just text.
    const Bytes bytes = read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// AddressSanitizer's shadow memory and quarantine count towards the peak.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an `#if` of its own, because a compiler without `__has_feature` could
// not parse the call even behind a `defined` check on the same line.
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// `ctl` fills the first three members by position, so their order matters. A `status` of -1 means
// that the process did not exit by itself or was not started. `peak_kib` stays 0 unless
// `measured_ctl` made the run.
struct CtlRun {
    int status = -1;
    std::string out;
    std::string err;
    long peak_kib = 0;  // the most memory the process held (its maximum resident set)
};

// Writes `command` `times` times over.
void write_repeated(const fs::path& path, const Bytes& command, std::size_t times) {
    std::ofstream out(path, std::ios::binary);
    // Holds 4096 copies, so the file is written in large pieces and its whole content is never in
    // memory.
    std::string block;
    for (std::size_t i = 0; i < 4096; ++i) {
        block.append(command.begin(), command.end());
    }
    for (; times >= 4096; times -= 4096) {
        out << block;
    }
    // Writes the copies that do not fill a block. For 8,500,000 commands of 3 bytes, 2075 blocks
    // are written first and the remaining 800 commands take 2400 bytes.
    out << block.substr(0, times * command.size());
}

// Gives each test a new folder, removed afterwards with all it holds. The tool's captured output
// is put there too, as the files `stdout` and `stderr`, so tests must not use those names or
// forget them when counting files.
class TicketCommand : public testing::Test {
  protected:
    void SetUp() override {
        // `mkdtemp` replaces the six X in place with a unique ending, so the name has to be in a
        // string that can be changed.
        std::string pattern = (fs::temp_directory_path() / "ticket-ctl-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& content) const {
        // The stream is a temporary and closes at the end of this statement, so the content is on
        // file before the path is returned. An existing file of that name is replaced.
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return dir_ / name;
    }

    // Runs the tool through a shell and waits for it to end. The output files are overwritten by
    // each run, which is why their content is copied into the result.
    CtlRun ctl(const std::vector<std::string>& args) const {
        std::string command = quoted(TURNORA_CTL) + " ticket";
        for (const std::string& arg : args) {
            command += " " + quoted(arg);
        }
        command +=
            " >" + quoted((dir_ / "stdout").string()) + " 2>" + quoted((dir_ / "stderr").string());
        const int status = std::system(command.c_str());
        // The status from `system` is in the form that `wait` gives and must be unpacked. A run
        // ended by a signal has no exit code and is reported as -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(dir_ / "stdout"),
                read_text(dir_ / "stderr")};
    }

    // The tool run directly (no shell in between), so the child's resource use
    // is the tool's own.
    CtlRun measured_ctl(const std::vector<std::string>& args) const {
        std::vector<std::string> words = {TURNORA_CTL, "ticket"};
        words.insert(words.end(), args.begin(), args.end());
        // The pointers lead into the strings of `words`, so that list must not grow or change
        // until the process has been started.
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        // The end of the argument list is marked by a null pointer, not by a count.
        argv.push_back(nullptr);
        const std::string out = (dir_ / "stdout").string();
        const std::string err = (dir_ / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptors 1 and 2 are opened in the child only, so the output of the test program
        // itself stays where it was.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        // The result is an error number, 0 on success, and `errno` is not used. The child gets
        // this process's environment.
        const int spawned = posix_spawn(&pid, TURNORA_CTL, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        CtlRun run;
        if (spawned != 0) {
            // An ASSERT would not compile here, since it returns without a value. The failure is
            // recorded and a run with status -1 handed back.
            ADD_FAILURE() << "cannot start " << TURNORA_CTL;
            return run;
        }
        int status = 0;
        rusage usage{};
        // `wait4` reports the use of this one child. The total that `getrusage` keeps for children
        // would give the largest of all those waited for so far, and an earlier run could hide the
        // figure.
        if (::wait4(pid, &status, 0, &usage) != pid) {
            ADD_FAILURE() << "cannot wait for " << TURNORA_CTL;
            return run;
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = read_text(out);
        run.err = read_text(err);
        // Linux gives this value in KiB, the unit of the bound it is compared with.
        run.peak_kib = usage.ru_maxrss;
        return run;
    }

    static std::string quoted(const std::string& word) {
        std::string out = "'";
        for (const char c : word) {
            // Nothing can be escaped inside single quotes, so a quote in the word closes them,
            // adds an escaped quote and opens them again: it's becomes 'it'\''s'.
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return out + "'";
    }

    fs::path dir_;
};

TEST_F(TicketCommand, WritesExactlyTheBytesPrintTicketComposes) {
    const Bytes expected = composed_by_print_ticket();
    // Makes sure that there is something to compare. An output file that is missing reads as empty
    // and would otherwise equal an empty expectation.
    ASSERT_GT(expected.size(), 6U);
    struct Case {
        const char* payload;
        const char* out;
    };
    // Both forms of the payload must give the same bytes, and so must names ending in .bin,
    // .escpos or nothing. Other tests here use .png and .txt to ask for a drawing or text.
    for (const Case& c : {Case{kPayload, "object.bin"}, Case{kPayloadAsArray, "array.bin"},
                          Case{kPayload, "no-extension"}, Case{kPayload, "ticket.escpos"}}) {
        SCOPED_TRACE(c.out);
        const fs::path in = write("payload.json", c.payload);
        const CtlRun run = ctl({in.string(), "-o", (dir_ / c.out).string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(read_bytes(dir_ / c.out), expected);
        // The payload is logged to standard error, so that `-o -` can send the ticket bytes alone
        // to standard output.
        EXPECT_NE(run.err.find("[print_ticket] payload: PrintTicketPayload { printer_name: None, "
                               "ticket_id: 42,"),
                  std::string::npos)
            << run.err;
    }
    const fs::path in = write("payload.json", kPayload);
    // Also puts the option before the input file, the other way round from the runs above.
    const CtlRun to_stdout = ctl({"-o", "-", in.string()});
    EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, std::string(expected.begin(), expected.end()));
}

// A code page from the command line, with the number a printer selects it
// by: the bytes print_ticket sends with that setting, and a preview that
// reads the number as that page only when told.
TEST_F(TicketCommand, ComposesAndDrawsInACodePageOfTheCommandLine) {
    const escpos::CodeTable pc860_as_19{escpos::CodePage::pc860, 19};
    const fs::path in = write("payload.json", kPayload);
    const fs::path bin = dir_ / "ticket.bin";
    const CtlRun run = ctl({"--code-page", "pc860:19", in.string(), "-o", bin.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes bytes = read_bytes(bin);
    EXPECT_EQ(bytes, composed_by_print_ticket(pc860_as_19));
    ASSERT_GT(bytes.size(), 5U);
    // ESC @ has to come before ESC t, because initialising goes back to table 0. 13h is the 19
    // given on the command line.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{0x1B, 0x40, 0x1B, 0x74, 0x13}));

    // Here the input is the printed bytes and not JSON, and the page name is in capitals. Both
    // must be accepted.
    const CtlRun told =
        ctl({bin.string(), "--code-page", "PC860:19", "-o", (dir_ / "told.png").string()});
    EXPECT_EQ(told.status, 0) << told.err;
    // Notes about the drawing begin with "preview:", so their absence means that every byte was
    // understood.
    EXPECT_EQ(told.err.find("preview:"), std::string::npos) << told.err;
    // Read as text, the accents are there.
    const CtlRun read =
        ctl({bin.string(), "--code-page", "pc860:19", "-o", (dir_ / "told.txt").string()});
    EXPECT_EQ(read.status, 0) << read.err;
    const std::string text = read_text(dir_ / "told.txt");
    // The line breaks are part of the search, so each text must be a whole line and not a piece of
    // a longer one. The last entry spans several lines and so also fixes the blank line before the
    // cut.
    for (const char* line : {"Unidade Centro\n", "\n* PRIORITÁRIO\n", "\nP007\n",
                             "\nEmissão de RG - emitida às 14:05\n", "\nNº 7 - 01/05/2024 14:05\n",
                             "\nEscaneie para acompanhar\nsua posição na fila\n\n[cut]\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    }
    EXPECT_NE(text.find("[image "), std::string::npos) << "the QR code";

    const CtlRun untold = ctl({bin.string(), "-o", (dir_ / "untold.png").string()});
    // A table number that the preview does not know is worth a note but is no failure: the picture
    // is still made and the status is 0.
    EXPECT_EQ(untold.status, 0) << untold.err;
    EXPECT_NE(untold.err.find("ESC t 19 selects a code table the preview does not know"),
              std::string::npos)
        << untold.err;

    // Uses a new name, ticket.bin2, because ticket.bin exists by now and could not show whether
    // the refused run had written anything.
    const CtlRun wrong = ctl({"--code-page", "cp437", in.string(), "-o", bin.string() + "2"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("--code-page: \"cp437\" is not one of ascii, pc850, pc860 or "
                             "wpc1252"),
              std::string::npos)
        << wrong.err;
    EXPECT_FALSE(fs::exists(bin.string() + "2"));
}

TEST_F(TicketCommand, FindsTheLogoWherePrintTicketFindsIt) {
    fs::create_directories(dir_ / "icons");
    fs::copy_file(TURNORA_LOGO, dir_ / "icons/logo.png");
    write("payload.json", kPayload);
    // The logo lies at icons/logo.png below the working directory, so the tool must be started
    // from there. The `cd` affects the shell alone and not this process.
    const std::string command = "cd " + quoted(dir_.string()) + " && " + quoted(TURNORA_CTL) +
                                " ticket payload.json -o ticket.bin 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const fs::path here = fs::current_path();
    // The expected bytes are composed in this process, so it has to stand in the same folder to
    // find the same logo. The old directory is restored before the checks, as a failed ASSERT
    // would leave the test inside a folder that is about to be deleted.
    fs::current_path(dir_);
    const Bytes expected = composed_by_print_ticket();
    fs::current_path(here);
    // ESC @, then the logo block: ESC a 1, GS v 0 at normal density.
    ASSERT_GT(expected.size(), 12U);
    // Shows that a picture really is there. If neither side had found the logo, the two results
    // would still be equal.
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 12),
              (Bytes{0x1B, 0x40, 0x1B, 0x61, 0x01, 0x1B, 0x61, 0x01, 0x1D, 0x76, 0x30, 0x00}));
    EXPECT_EQ(read_bytes(dir_ / "ticket.bin"), expected);
}

TEST_F(TicketCommand, DrawsThePreviewForAPngName) {
    const fs::path in = write("payload.json", kPayload);
    const CtlRun run = ctl({in.string(), "-o", (dir_ / "ticket.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes png = read_bytes(dir_ / "ticket.png");
    ASSERT_GT(png.size(), 8U);
    // The eight bytes that begin every PNG file, which shows that the name alone chose a picture
    // and not printer bytes.
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8),
              (Bytes{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}));
    EXPECT_EQ(run.err.find("preview:"), std::string::npos) << run.err;

    // The same picture from the bytes a printer was sent.
    ASSERT_EQ(ctl({in.string(), "-o", (dir_ / "ticket.bin").string()}).status, 0);
    // The ending is in capitals this time, so the choice of format must not depend on case.
    const CtlRun from_bytes =
        ctl({(dir_ / "ticket.bin").string(), "-o", (dir_ / "again.PNG").string()});
    EXPECT_EQ(from_bytes.status, 0) << from_bytes.err;
    // Compared byte for byte, which needs the drawing and its compression to give the same file
    // for the same ticket each time.
    EXPECT_EQ(read_bytes(dir_ / "again.PNG"), png);
}

TEST_F(TicketCommand, RefusesTicketsTooLongToDrawEarlyAndInLittleMemory) {
    // What the tool holds whatever the file: the file itself (8 MiB at most),
    // the layout (a few MiB) and the libraries. A sanitizer's own bookkeeping
    // comes on top of that.
    constexpr long kPeakBoundKib = (kUnderAddressSanitizer ? 256 : 48) * 1024;
    struct Case {
        const char* name;
        Bytes command;
        std::size_t times;
        std::string said;
    };
    const std::string too_long =
        "cannot draw the ticket: the ticket is longer than a preview can "
        "show (more than 32767 dots of paper); reading stopped at byte ";
    // The two limits are tested apart. 25.5 MB is over the file limit and is refused for its size.
    // 8 MiB divided by 3 gives 2,796,202 commands, or 8,388,606 bytes, 2 below the limit, so that
    // file is read and stops at byte 384, after 128 feeds of 255 dots.
    for (const Case& c : {
             Case{"8.5 million ESC J 255 (25.5 MB)",
                  {0x1B, 0x4A, 0xFF},
                  8'500'000,
                  "is longer than 8388608 bytes, more than any ticket a preview can draw"},
             Case{"ESC J 255 up to the longest file drawn",
                  {0x1B, 0x4A, 0xFF},
                  8 * 1024 * 1024 / 3,
                  too_long + "384 of 8388606\n"},
             Case{"ESC d 255, 100 KB", {0x1B, 0x64, 0xFF}, 33'333, too_long + "9 of 99999\n"},
             Case{"ESC d 255, 300 KB", {0x1B, 0x64, 0xFF}, 100'000, too_long + "9 of 300000\n"},
         }) {
        SCOPED_TRACE(c.name);
        const fs::path in = dir_ / "hostile.bin";
        write_repeated(in, c.command, c.times);
        // Run without a shell, so that the peak measured is that of the tool.
        const CtlRun run = measured_ctl({in.string(), "-o", (dir_ / "hostile.png").string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        // A refusal must not leave an empty or half-written picture behind.
        EXPECT_FALSE(fs::exists(dir_ / "hostile.png"));
        EXPECT_LT(run.peak_kib, kPeakBoundKib);
        std::cout << c.name << ": peak " << run.peak_kib / 1024 << " MiB\n";
    }
}

TEST_F(TicketCommand, QrCodeInThePreviewScansToTheTrackingAddress) {
    // The scanner is an outside program. Where it is not installed the test is skipped and not
    // failed.
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "zbarimg (Debian package zbar-tools) is not installed";
    }
    const fs::path in = write("payload.json", kPayload);
    ASSERT_EQ(ctl({in.string(), "-o", (dir_ / "ticket.png").string()}).status, 0);
    // With `--raw` only the decoded text is printed, without the kind of code in front, so the
    // result can be compared directly.
    const std::string command = "zbarimg --quiet --raw " + quoted((dir_ / "ticket.png").string()) +
                                " >" + quoted((dir_ / "scanned").string()) + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Must equal `tracking_url` in the payload; the line feed is added by the scanner.
    EXPECT_EQ(read_text(dir_ / "scanned"), "https://fila.example.org/t/42\n");
}

TEST_F(TicketCommand, RefusesAPayloadWithTheBridgesWords) {
    struct Case {
        const char* payload;
        const char* reason;
    };
    const std::string prefix = "invalid args `payload` for command `print_ticket`: ";
    // The cases cover a field left out, a number out of range, an array that is too short, and a
    // value that is neither object nor array.
    for (const Case& c : {
             Case{R"({"ticket_number": 1})", "missing field `ticket_id`"},
             Case{R"({"ticket_id": -1})", "invalid value: integer `-1`, expected u64"},
             Case{"[null, 1, 2]",
                  "invalid length 3, expected struct PrintTicketPayload with 12 elements"},
             Case{R"("x")", R"(invalid type: string "x", expected struct PrintTicketPayload)"},
         }) {
        SCOPED_TRACE(c.payload);
        const fs::path in = write("bad.json", c.payload);
        const CtlRun run = ctl({in.string(), "-o", (dir_ / "out.bin").string()});
        EXPECT_EQ(run.status, 1);
        // Compares all of standard error and not a part, so the payload must be refused before the
        // log line that an accepted one produces.
        EXPECT_EQ(run.err, prefix + c.reason + "\n");
        EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
    }
}

TEST_F(TicketCommand, ExplainsWhatItCannotDo) {
    const fs::path not_json = write("broken.json", "{\"ticket_id\": ");
    const fs::path good = write("payload.json", kPayload);
    const fs::path out = dir_ / "out.bin";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    // Status 1 is for work that failed, such as reading, parsing or writing, and 2 for a command
    // line that cannot be used. The lone `-o` case looks for a phrase about the payload's fields,
    // so the help printed there must describe the payload too.
    for (const Case& c : {
             Case{{not_json.string(), "-o", out.string()}, 1, "broken.json is not JSON"},
             Case{{(dir_ / "missing.json").string(), "-o", out.string()},
                  1,
                  "cannot read " + (dir_ / "missing.json").string()},
             Case{{good.string(), "-o", (dir_ / "no/such/folder/t.bin").string()},
                  1,
                  "cannot write"},
             Case{{good.string()}, 2, "usage: turnora-ctl ticket"},
             Case{{good.string(), "-o"}, 2, "tracking_url (text or null)"},
             Case{{good.string(), "-x", "-o", out.string()}, 2, "usage: turnora-ctl ticket"},
         }) {
        SCOPED_TRACE(c.said);
        const CtlRun run = ctl(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // `out` is shared by the cases, and none of them may create it, so a file left by one
        // would also fail those after it.
        EXPECT_FALSE(fs::exists(out));
    }
    // A failed write leaves no stray file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4);
}

}  // namespace
}  // namespace turnora
