/*
 * Feeds settings text, and in the last test real files, to the settings reader and compares both
 * the values it returns and the complete problem lines. Most tests are tables: a row supplies the
 * text or a single value, the text is read under the label t.conf, and the chosen fields are
 * checked, so a changed wording or line number fails just as a changed value does. The rows hold
 * the reader to one main rule: a value it cannot use falls back to its default, is reported by
 * file, line and key, and leaves the other keys working. The last test writes its files into a
 * temporary folder of its own and collects what the reader logs.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace turnora::settings {
namespace {

using Kind = BuildKind;

// One whole settings text and everything that must come out of it. Fields are filled by position,
// so a new field has to go into each row at the same place.
struct Case {
    const char* name;
    // The complete file content. Line numbers in `problems` count from its first line, with group
    // headers and blank lines included.
    std::string text;
    // Matters for plain http towards this machine: the same loopback address is kept in a
    // development build and refused in a release build.
    Kind kind;
    // What the host starts with.
    std::optional<std::string> server_url;
    // Unset for a missing key, an empty value and a refused value alike; only `problems` tells a
    // refusal from the other two.
    std::optional<std::string> printer;
    // False is both the default and the fallback, so rows that must prove that reading went on
    // after a bad line set it to true further down.
    bool kiosk;
    // The problem lines, whole.
    std::vector<std::string> problems;
};

TEST(Settings, ReadsEachKeyAndNamesFileLineAndKeyOfEveryProblem) {
    const Case cases[] = {
        {"empty file", "", Kind::release, {}, {}, false, {}},
        {"comments only",
         "# nothing set\n[totem]\n# server_url = https://x\n",
         Kind::release,
         {},
         {},
         false,
         {}},
        {"every key good",
         "[totem]\nserver_url = https://fila.example.org/api/\nprinter = Recibo Balcão\n"
         "kiosk = true\n",
         Kind::release,
         "https://fila.example.org/api",
         "Recibo Balcão",
         true,
         {}},
        {"empty values leave the defaults",
         "[totem]\nserver_url =\nprinter=\n",
         Kind::release,
         {},
         {},
         false,
         {}},
        {"http on loopback in a development build",
         "[totem]\nserver_url = http://127.0.0.1:9000/api\n",
         Kind::development,
         "http://127.0.0.1:9000/api",
         {},
         false,
         {}},
        {"http on loopback in a release build",
         "[totem]\n\nserver_url = http://127.0.0.1:9000/api\n",
         Kind::release,
         {},
         {},
         false,
         {"t.conf:3: server_url: \"http://127.0.0.1:9000/api\": the central server is reached "
          "over https only; using the page's own address"}},
        {"http elsewhere in a development build",
         "[totem]\nserver_url = http://fila.example.org\n",
         Kind::development,
         {},
         {},
         false,
         {"t.conf:2: server_url: \"http://fila.example.org\": plain http is accepted only towards "
          "this machine (127.0.0.0/8, localhost, [::1]); using the page's own address"}},
        {"another scheme",
         "[totem]\nserver_url = ftp://fila.example.org\n",
         Kind::release,
         {},
         {},
         false,
         {"t.conf:2: server_url: \"ftp://fila.example.org\": the central server is reached over "
          "https only; using the page's own address"}},
        {"credentials, and the last of a repeated key counts",
         "[totem]\nserver_url = https://fila.example.org\nserver_url = "
         "https://u:p@fila.example.org\n",
         Kind::release,
         {},
         {},
         false,
         {"t.conf:3: server_url: given again (first on line 2); the last one counts",
          "t.conf:3: server_url: \"https://u:p@fila.example.org\": the URL must hold no "
          "credentials, query or fragment; using the page's own address"}},
        {"not a URL",
         "[totem]\nserver_url = fila.example.org\n",
         Kind::release,
         {},
         {},
         false,
         {"t.conf:2: server_url: \"fila.example.org\": not a URL; using the page's own address"}},
        {"a query",
         "[totem]\nserver_url=https://fila.example.org/api?x=1\n",
         Kind::release,
         {},
         {},
         false,
         {"t.conf:2: server_url: \"https://fila.example.org/api?x=1\": the URL must hold no "
          "credentials, query or fragment; using the page's own address"}},
        {"kiosk not a boolean",
         "[totem]\nprinter = Recibo\nkiosk = yes\n",
         Kind::release,
         {},
         "Recibo",
         false,
         {"t.conf:3: kiosk: must be true or false; using false"}},
        {"a printer name with a control character",
         "[totem]\nprinter = Rec\\tibo\n",
         Kind::release,
         {},
         {},
         false,
         {"t.conf:2: printer: not a printer name (control characters, or longer than 255 "
          "bytes); no printer preselected"}},
        {"a bad escape",
         "[totem]\nprinter = Rec\\qibo\nkiosk=true\n",
         Kind::release,
         {},
         {},
         true,
         {"t.conf:2: printer: the value cannot be read (a \\ other than \\s \\n \\t \\r "
          "\\\\); using the default"}},
        {"unknown key and group",
         "[totem]\nkiosk = true\ncolour = blue\nprinter[pt_BR] = Recibo\n[extra]\nkiosk = false\n",
         Kind::release,
         {},
         {},
         true,
         {"t.conf:4: unknown key \"printer[pt_BR]\" in [totem]; ignored",
          "t.conf:3: unknown key \"colour\" in [totem]; ignored",
          "t.conf:5: unknown group [extra]; ignored"}},
        {"bad syntax costs only its line",
         "kiosk = true\n[totem\n[totem]\nthis is not a setting\nprinter = Recibo\n",
         Kind::release,
         {},
         "Recibo",
         false,
         {"t.conf:1: kiosk: outside the [totem] group; ignored",
          "t.conf:2: \"[totem\" is not a [group] name; line ignored",
          "t.conf:4: \"this is not a setting\" is not KEY = VALUE, a [group] or a # comment; "
          "line ignored"}},
        {"text that is not UTF-8",
         "[totem]\nprinter = Rec\xff\nkiosk = true\n",
         Kind::release,
         {},
         {},
         true,
         {"t.conf:2: the line is not UTF-8 text; line ignored"}},
        {"a byte-order mark before the group",
         "\xEF\xBB\xBF[totem]\nkiosk = true\n",
         Kind::release,
         {},
         {},
         true,
         {}},
        {"values in quotes",
         "[totem]\nserver_url = \"https://fila.example.org/api\"\nprinter = 'Recibo'\n"
         "kiosk = \"true\"\n",
         Kind::release,
         "https://fila.example.org/api",
         "Recibo",
         true,
         {}},
        {"a quote that is part of the value",
         "[totem]\nprinter = \"Recibo\n",
         Kind::release,
         {},
         "\"Recibo",
         false,
         {}},
        {"Windows line ends",
         "[totem]\r\nkiosk = true\r\nprinter = Recibo\r\n",
         Kind::release,
         {},
         "Recibo",
         true,
         {}},
    };
    for (const Case& c : cases) {
        // All rows share the expectations below, so the row's name has to be added to a failure
        // message to tell which one broke.
        SCOPED_TRACE(c.name);
        // "t.conf" is just a label here, no such file is opened; it comes back as the start of
        // each problem line.
        const SettingsReading reading = read_settings_text(c.text, "t.conf", c.kind);
        EXPECT_EQ(reading.settings.server_url, c.server_url);
        EXPECT_EQ(reading.settings.printer, c.printer);
        EXPECT_EQ(reading.settings.kiosk, c.kiosk);
        // Rows with an empty list matter as well: they prove that comments, empty values, a
        // byte-order mark and Windows line ends raise no complaint.
        EXPECT_EQ(reading.problems, c.problems);
    }
}

// The value is carried as one string, with its comma and space untouched. A malformed address is
// therefore not a matter for these settings; control characters are, because they are refused
// here.
TEST(Settings, DirectPrintersAreKeptAsWrittenForThePrintSystemToCheck) {
    const SettingsReading good =
        read_settings_text("[totem]\ndirect_printers = tcp://192.0.2.10:9100, /dev/ttyUSB0\n",
                           "t.conf", Kind::release);
    EXPECT_EQ(good.settings.direct_printers, "tcp://192.0.2.10:9100, /dev/ttyUSB0");
    EXPECT_TRUE(good.problems.empty());

    const SettingsReading bad =
        read_settings_text("[totem]\n\ndirect_printers = tcp://192.0.2.10:9100\\n/dev/ttyUSB0\n",
                           "t.conf", Kind::release);
    // The whole value is dropped, although the part before the line feed would be a good address
    // by itself.
    EXPECT_EQ(bad.settings.direct_printers, std::nullopt);
    EXPECT_EQ(bad.problems, std::vector<std::string>{"t.conf:3: direct_printers: holds control "
                                                     "characters; no direct printers from this "
                                                     "file"});
}

// The result follows a fixed order, pt-BR, es, en, whatever order the file uses, and pt-BR is
// added when it is not named: "en, es" gives all three. Codes may be parted by commas or spaces
// and written in either case.
TEST(Settings, OffersPortugueseAndTheLanguagesNamedInTheWelcomeScreensOrder) {
    using Codes = std::vector<std::string>;
    struct LanguageCase {
        const char* value;
        // Unset means that every language is offered, which is also what an empty value gives. It
        // differs from a list that holds pt-BR alone.
        std::optional<Codes> languages;
        std::vector<std::string> problems;
    };
    // One unknown code refuses the whole list: "es de" does not become pt-BR and es. A shortened
    // code is unknown too, so "pt" is not taken for pt-BR.
    const LanguageCase cases[] = {
        {"pt-BR es en", Codes{"pt-BR", "es", "en"}, {}},
        {"en, es", Codes{"pt-BR", "es", "en"}, {}},
        {"EN,pt-br", Codes{"pt-BR", "en"}, {}},
        {"pt-BR", Codes{"pt-BR"}, {}},
        {"", std::nullopt, {}},
        {"es de",
         std::nullopt,
         {"t.conf:2: languages: \"de\" is not one of pt-BR, es, en; offering every language"}},
        {"es pt",
         std::nullopt,
         {"t.conf:2: languages: \"pt\" is not one of pt-BR, es, en; offering every language"}},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.value);
        const SettingsReading reading = read_settings_text(
            std::string("[totem]\nlanguages = ") + c.value + "\n", "t.conf", Kind::release);
        EXPECT_EQ(reading.settings.languages, c.languages);
        EXPECT_EQ(reading.problems, c.problems);
    }
}

// A page may be named alone, which selects a preset number (2 for pc850, 3 for pc860, 16 for
// wpc1252), or with its own number after a colon, for printers that number their pages
// differently: "pc860:19" keeps the page and replaces 3 by 19.
TEST(Settings, TicketCodePageNamesAPageAndItsNumberOnThePrinter) {
    using escpos::CodePage;
    using escpos::CodeTable;
    struct CodePageCase {
        const char* value;
        // Unset means printing in ASCII. It is the result of asking for ascii by name, of an empty
        // value and of each refused one.
        std::optional<CodeTable> table;
        std::vector<std::string> problems;
    };
    // Shared ending for values whose name part is not accepted. "ascii:3" belongs here because
    // ascii takes no number, whereas a known page with a bad number gets the message about 0 to
    // 255.
    const std::string otherwise =
        " is not one of ascii, pc850, pc860 or wpc1252 (a code page may be followed by its ESC t "
        "number: pc860:3); printing in ASCII";
    // The number's limits are tried from both sides: 0 and 255 are kept, 256 and -1 are refused,
    // and so is a colon with nothing after it. The quoted row shows that quotes are gone before
    // the colon is looked for.
    const CodePageCase cases[] = {
        {"ascii", std::nullopt, {}},
        {"", std::nullopt, {}},
        {"pc850", CodeTable{CodePage::pc850, 2}, {}},
        {"pc860", CodeTable{CodePage::pc860, 3}, {}},
        {"wpc1252", CodeTable{CodePage::wpc1252, 16}, {}},
        {"PC860", CodeTable{CodePage::pc860, 3}, {}},
        {"pc860:19", CodeTable{CodePage::pc860, 19}, {}},
        {"wpc1252:0", CodeTable{CodePage::wpc1252, 0}, {}},
        {"\"pc850:255\"", CodeTable{CodePage::pc850, 255}, {}},
        {"cp1252", std::nullopt, {"t.conf:2: ticket_code_page: \"cp1252\"" + otherwise}},
        {"ascii:3", std::nullopt, {"t.conf:2: ticket_code_page: \"ascii:3\"" + otherwise}},
        {"pc860:256",
         std::nullopt,
         {"t.conf:2: ticket_code_page: \"pc860:256\": the ESC t number after the colon must be "
          "0 to 255; printing in ASCII"}},
        {"pc860:",
         std::nullopt,
         {"t.conf:2: ticket_code_page: \"pc860:\": the ESC t number after the colon must be 0 "
          "to 255; printing in ASCII"}},
        {"pc860:-1",
         std::nullopt,
         {"t.conf:2: ticket_code_page: \"pc860:-1\": the ESC t number after the colon must be "
          "0 to 255; printing in ASCII"}},
    };
    for (const CodePageCase& c : cases) {
        SCOPED_TRACE(c.value);
        const SettingsReading reading = read_settings_text(
            std::string("[totem]\nticket_code_page = ") + c.value + "\n", "t.conf", Kind::release);
        EXPECT_EQ(reading.settings.ticket_code_page, c.table);
        EXPECT_EQ(reading.problems, c.problems);
    }
    // As turnora-ctl config-value writes it back.
    EXPECT_EQ(escpos::code_table_text(CodeTable{CodePage::pc860, 3}), "pc860:3");
    // Having no table is written as "ascii", which the rows above read back as no table, so the
    // round trip loses nothing.
    EXPECT_EQ(escpos::code_table_text(std::nullopt), "ascii");
}

// Covers three independent keys, each with its own fallback: no rotation, every monitor, and a
// screen that stays on.
TEST(Settings, ScreenKeysTakeOnlyWhatTheSessionCanApply) {
    struct ScreenCase {
        const char* value_lines;
        // In degrees. Zero is the default as well as the fallback, so only the problem line shows
        // that 45 was refused.
        int rotation;
        std::optional<std::string> output;
        // Opening and closing time in minutes after midnight: 07:00-19:00 is 7 * 60 = 420 and 19 *
        // 60 = 1140. A closing time below the opening one is valid and runs past midnight, as
        // 22:30 - 06:00 gives 1350 and 360.
        std::optional<ScreenHours> hours;
        std::vector<std::string> problems;
    };
    // 24:00 is accepted as the end of the day and kept as 1440, not turned into 0. Yet 24:00-00:00
    // is refused as the same time twice, so comparing the raw numbers 1440 and 0 would not be
    // enough to catch it.
    const ScreenCase cases[] = {
        {"rotation = 90\noutput = HDMI-A-1\nscreen_hours = 07:00-19:00\n",
         90,
         "HDMI-A-1",
         ScreenHours{420, 1140},
         {}},
        {"screen_hours = 22:30 - 06:00\n", 0, {}, ScreenHours{1350, 360}, {}},
        {"screen_hours = 06:00-24:00\n", 0, {}, ScreenHours{360, 1440}, {}},
        {"rotation = 45\n",
         0,
         {},
         {},
         {"t.conf:2: rotation: \"45\": must be 0, 90, 180 or 270; using 0"}},
        {"output = HDMI A 1\n",
         0,
         {},
         {},
         {"t.conf:2: output: \"HDMI A 1\": not a connector name (letters, digits, - _ . such as "
          "HDMI-A-1); using every monitor"}},
        {"screen_hours = 7h-19h\n",
         0,
         {},
         {},
         {"t.conf:2: screen_hours: \"7h-19h\": not HH:MM-HH:MM (such as 07:00-19:00); the "
          "screen stays on"}},
        {"screen_hours = 24:00-00:00\n",
         0,
         {},
         {},
         {"t.conf:2: screen_hours: \"24:00-00:00\": opens and closes at the same time; the "
          "screen stays on"}},
        {"screen_hours = 07:60-19:00\n",
         0,
         {},
         {},
         {"t.conf:2: screen_hours: \"07:60-19:00\": not HH:MM-HH:MM (such as 07:00-19:00); the "
          "screen stays on"}},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.value_lines);
        const SettingsReading reading =
            read_settings_text(std::string("[totem]\n") + c.value_lines, "t.conf", Kind::release);
        EXPECT_EQ(reading.settings.rotation, c.rotation);
        EXPECT_EQ(reading.settings.output, c.output);
        EXPECT_EQ(reading.settings.screen_hours, c.hours);
        EXPECT_EQ(reading.problems, c.problems);
    }
    // 1440 has to be written as 24:00; 00:00 would name the start of the day.
    EXPECT_EQ(screen_hours_text(ScreenHours{420, 1440}), "07:00-24:00");
}

// Owns a folder for as long as the object lives. The process id in its name keeps test processes
// running side by side out of each other's files.
struct TempFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("turnora-settings-" + std::to_string(::getpid()));
    TempFolder() { std::filesystem::create_directories(path); }
    // A copy would share the path, and the first of the two destroyed would delete the folder
    // under the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Removes the folder with all it holds, the FIFO included, also when a failed ASSERT leaves
    // the test early.
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// Only the last row gets as far as the content; the others are turned away because of what the
// path is, or is not. Each must come back with the defaults and at most one logged line.
TEST(Settings, ReadsTheFileAndLogsOneLinePerProblem) {
    const TempFolder folder;
    const auto file = folder.path / "totem.conf";
    // The unnamed stream is closed at the end of this statement, so the content is on disk before
    // the reader opens the file.
    std::ofstream(file) << "[totem]\nkiosk = maybe\nprinter = Recibo\n";
    const auto big = folder.path / "big.conf";
    // 70 * 1024 is 71680 bytes, above the limit of 65536. The content is one long comment, which
    // would be valid if read, so the size alone can cause the complaint.
    std::ofstream(big) << std::string(70 * 1024, '#');

    struct FileCase {
        const char* name;
        std::filesystem::path path;
        // Decides whether a missing file is worth a line: with false it silently gives the
        // defaults, with true it is reported.
        bool must_exist;
        std::optional<std::string> printer;
        std::vector<std::string> lines;
    };
    const std::string missing = (folder.path / "missing.conf").string();
    // A FIFO would keep a reader waiting for a writer that never comes.
    const auto fifo = folder.path / "fifo.conf";
    // Stops the test if the FIFO cannot be made, since its row would otherwise only test a missing
    // file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const FileCase cases[] = {
        {"the installed file may be missing", folder.path / "missing.conf", false, {}, {}},
        {"a named file may not",
         folder.path / "missing.conf",
         true,
         {},
         {"[settings] " + missing +
          ": cannot be read: No such file or directory; starting with the defaults"}},
        {"a folder",
         folder.path,
         true,
         {},
         {"[settings] " + folder.path.string() +
          ": a folder, not a settings file; starting with the defaults"}},
        {"a FIFO, refused at once",
         fifo,
         true,
         {},
         {"[settings] " + fifo.string() +
          ": not a regular file (a FIFO, socket or device); starting with the defaults"}},
        {"a file far too large",
         big,
         true,
         {},
         {"[settings] " + big.string() +
          ": larger than 64 KiB, not a settings file; starting with the defaults"}},
        {"a file with a bad value",
         file,
         false,
         "Recibo",
         {"[settings] " + file.string() + ":2: kiosk: must be true or false; using false"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        // The log callback is handed a view, so each line is copied into a string of its own
        // before it is kept.
        const Settings read =
            read_settings_file(c.path, c.must_exist, BuildKind::release,
                               [&lines](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(read.printer, c.printer);
        // Holds for the last row too, where the file says "maybe" and the fallback is false, while
        // the printer on the next line is still read.
        EXPECT_FALSE(read.kiosk);
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
}  // namespace turnora::settings
