// Direct printers: which names may be opened, the operator's list, and the
// print system in front of another one, through fake ports: what goes where,
// the listing, the failure texts and the status requests.
#include "platform/direct_print_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "doubles.h"
#include "platform/device_uri.h"
#include "platform/native.h"

namespace turnora::platform {
namespace {

using Lines = std::vector<std::string>;
using testing::FakePorts;

// Each name goes through direct_address with the same operator's list, and the outcome is folded
// into one string, so accepted and refused rows share a table. The rows sit on both sides of each
// limit: lp123 passes and lp1234 does not, ports 1 and 65535 pass while 0 and 65536 do not.
TEST(DirectPrinterNames, OnlyUsbPrintersTcpAddressesAndTheOperatorsDevices) {
    // Being on the list is not enough: the last two entries are expected to be refused below, one
    // for lying outside /dev and one for climbing out of it with "..".
    const std::vector<std::string> configured{"/dev/ttyUSB0", "/etc/passwd", "/dev/../etc/passwd"};
    struct Case {
        const char* name;
        const char* accepted_as;  // "device", "tcp HOST PORT", or the reason it is refused
    };
    const std::vector<Case> cases{
        {"/dev/usb/lp0", "device"},
        {"/dev/usb/lp123", "device"},
        {"/dev/ttyUSB0", "device"},  // the operator named it
        {"tcp://192.0.2.10:9100", "tcp 192.0.2.10 9100"},
        {"tcp://impressora-1.local:9100", "tcp impressora-1.local 9100"},
        {"tcp://[fe80::1]:9100", "tcp fe80::1 9100"},
        {"tcp://h:1", "tcp h 1"},
        {"tcp://h:65535", "tcp h 65535"},
        {"/dev/usb/lp", "/dev/usb/lp: nome não permitido (use /dev/usb/lpN ou tcp://HOST:PORTA)"},
        {"/dev/usb/lp1234",
         "/dev/usb/lp1234: nome não permitido (use /dev/usb/lpN ou tcp://HOST:PORTA)"},
        {"/dev/usb/lp0/../../sda",
         "/dev/usb/lp0/../../sda: nome não permitido (use /dev/usb/lpN ou tcp://HOST:PORTA)"},
        {"/dev/usb/lp0 ",
         "/dev/usb/lp0 : nome não permitido (use /dev/usb/lpN ou tcp://HOST:PORTA)"},
        {"/dev/sda", "/dev/sda: nome não permitido (use /dev/usb/lpN ou tcp://HOST:PORTA)"},
        {"/etc/passwd", "/etc/passwd: nome não permitido (use /dev/usb/lpN ou tcp://HOST:PORTA)"},
        {"/dev/../etc/passwd",
         "/dev/../etc/passwd: nome não permitido (use /dev/usb/lpN ou tcp://HOST:PORTA)"},
        {"/dev/ttyUSB1", "/dev/ttyUSB1: nome não permitido (use /dev/usb/lpN ou tcp://HOST:PORTA)"},
        {"tcp://h", "tcp://h: falta a porta (tcp://HOST:PORTA)"},
        {"tcp://h:0", "tcp://h:0: porta inválida (1 a 65535)"},
        {"tcp://h:65536", "tcp://h:65536: porta inválida (1 a 65535)"},
        {"tcp://h:+80", "tcp://h:+80: porta inválida (1 a 65535)"},
        {"tcp://h:9100/x", "tcp://h:9100/x: porta inválida (1 a 65535)"},
        {"tcp://u@h:9100", "tcp://u@h:9100: nome de host inválido"},
        {"tcp://-h:9100", "tcp://-h:9100: nome de host inválido"},
        {"tcp://h..x:9100", "tcp://h..x:9100: nome de host inválido"},
        {"tcp://:9100", "tcp://:9100: nome de host inválido"},
        {"tcp://[zz::1]:9100", "tcp://[zz::1]:9100: endereço IPv6 inválido"},
    };
    for (const Case& c : cases) {
        const Result<DirectAddress> address = direct_address(c.name, configured);
        std::string seen;
        if (!address) {
            seen = address.error();
        } else if (address.value().kind == DirectAddress::Kind::device) {
            seen = "device";
            // A device is opened by the very name that was asked for, with no rewriting of the
            // path.
            EXPECT_EQ(address.value().path, c.name);
        } else {
            seen = "tcp " + address.value().host + " " + std::to_string(address.value().port);
        }
        EXPECT_EQ(seen, c.accepted_as) << c.name;
        // An accepted address must carry the requested name unchanged, brackets of an IPv6 host
        // included, although the host itself loses them. For a refused name this compares the name
        // with itself, so it only tests the accepted rows.
        EXPECT_EQ(address.is_ok() ? address.value().name : c.name, c.name);
    }
    EXPECT_TRUE(looks_direct("/dev/usb/lp0"));
    EXPECT_TRUE(looks_direct("tcp://h:1"));
    // A slash inside a queue's name does not make it direct, so such a queue still reaches the
    // print system behind.
    EXPECT_FALSE(looks_direct("Recibo"));
    EXPECT_FALSE(looks_direct("Recibo/copia"));
}

TEST(DirectPrinterNames, TheOperatorsListKeepsWhatCanBeADirectPrinter) {
    std::vector<std::string> refused;
    // Commas, spaces and tabs all separate names, in any mixture. The two commas in a row yield no
    // empty name, and the address that appears twice is kept once, at its first place.
    EXPECT_EQ(direct_printer_list(" tcp://10.0.0.5:9100, /dev/ttyS0\t/dev/usb/lp1,,"
                                  "tcp://10.0.0.5:9100 /etc/shadow Recibo /dev/x/../y",
                                  &refused),
              (Lines{"tcp://10.0.0.5:9100", "/dev/ttyS0", "/dev/usb/lp1"}));
    // Refused names come back in the order they were written, so each can be reported.
    EXPECT_EQ(refused, (Lines{"/etc/shadow", "Recibo", "/dev/x/../y"}));
    // The second argument can be left out by a caller that does not need the refusals.
    EXPECT_EQ(direct_printer_list(""), Lines{});
}

TEST(DirectPrinterNames, SettingsFileFirstThenTheEnvironmentEachRefusalNamingItsSource) {
    ::setenv("TURNORA_DIRECT_PRINTERS", "tcp://10.0.0.6:9100 /etc/passwd /dev/ttyS0 /tmp/print", 1);
    // The variable is already set here, so the call sees both sources. /dev/ttyS0 is in both and
    // must come out once, at its place in the settings text.
    Lines log;
    const Lines printers =
        configured_direct_printers("/dev/ttyS0, tcp://10.0.0.5:9100 /tmp/printer",
                                   [&](std::string_view line) { log.emplace_back(line); });
    ::unsetenv("TURNORA_DIRECT_PRINTERS");
    EXPECT_EQ(printers, (Lines{"/dev/ttyS0", "tcp://10.0.0.5:9100", "tcp://10.0.0.6:9100"}));
    // Refusals follow the order of the sources, settings before environment, and each line names
    // the source that the operator has to correct.
    EXPECT_EQ(log, (Lines{"[direct] direct_printers: /tmp/printer não é uma impressora direta "
                          "(use /dev/... ou tcp://HOST:PORTA); ignorada",
                          "[direct] TURNORA_DIRECT_PRINTERS: /etc/passwd não é uma impressora "
                          "direta (use /dev/... ou tcp://HOST:PORTA); ignorada",
                          // a part of a name in the settings file is still the environment's
                          "[direct] TURNORA_DIRECT_PRINTERS: /tmp/print não é uma impressora "
                          "direta (use /dev/... ou tcp://HOST:PORTA); ignorada"}));
    // This relies on the variable having been removed above. Left in place, it would fill this
    // list and leak into later tests in the same process.
    EXPECT_EQ(configured_direct_printers("", [](std::string_view) {}), Lines{});
}

// Without a port in the URI the scheme decides: socket gives 9100, ipp 631 and lpd 515. An
// explicit port wins, as in the ipps row with 443. User, password, path and query are dropped, and
// an IPv6 host keeps its brackets in the name but not in the host field.
TEST(DeviceProbe, NetworkPrintersBehindAQueueAreAskedAtTheirAddress) {
    const struct {
        std::string_view uri;
        // Empty when there is no network address to ask: another kind of device, a missing host,
        // or a port out of range such as 99999. The flag that closes each probe is true for the
        // socket rows only.
        std::optional<DeviceProbe> probe;
    } cases[] = {
        {"socket://192.0.2.10",
         DeviceProbe{{DirectAddress::Kind::tcp, "tcp://192.0.2.10:9100", "", "192.0.2.10", 9100},
                     true}},
        {"socket://printer.local:9101?waiteof=false",
         DeviceProbe{
             {DirectAddress::Kind::tcp, "tcp://printer.local:9101", "", "printer.local", 9101},
             true}},
        {"ipp://user:pw@[2001:db8::5]/ipp/print",
         DeviceProbe{{DirectAddress::Kind::tcp, "tcp://[2001:db8::5]:631", "", "2001:db8::5", 631},
                     false}},
        {"ipps://p.example:443/ipp",
         DeviceProbe{{DirectAddress::Kind::tcp, "tcp://p.example:443", "", "p.example", 443},
                     false}},
        {"lpd://192.0.2.11/queue",
         DeviceProbe{{DirectAddress::Kind::tcp, "tcp://192.0.2.11:515", "", "192.0.2.11", 515},
                     false}},
        {"usb://EPSON/TM-T20?serial=1", std::nullopt},
        {"dnssd://Printer._ipp._tcp.local/", std::nullopt},
        {"serial:/dev/ttyS0?baud=9600", std::nullopt},
        {"file:///dev/null", std::nullopt},
        {"socket://", std::nullopt},
        {"socket://host:99999", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(device_probe(c.uri), c.probe) << c.uri;
    }
}

// The print system behind the direct printers: answers for everything else.
struct Behind final : PrintSystem {
    // Tests replace this with a failure to play a print system that cannot be reached.
    Result<std::vector<model::PrinterInfo>> printers =
        Result<std::vector<model::PrinterInfo>>::ok({{"Recibo", true}});
    // Kept as optionals so that a job for the default printer, passed on as an empty name, can be
    // told from a job for a named queue.
    std::vector<std::optional<std::string>> printed;
    Result<std::vector<model::PrinterInfo>> list_printers(const LogSink& /*log*/) override {
        return printers;
    }
    Status print_raw(const std::optional<std::string>& printer, const RawDocument& /*document*/,
                     const LogSink& /*log*/) override {
        printed.push_back(printer);
        return ok_status();
    }
    // The reason "behind" is a marker that shows which system answered; the direct printers'
    // expected reasons never include it.
    PrinterCondition printer_status(const std::optional<std::string>& printer) override {
        return {printer.value_or("Recibo"), {"behind"}};
    }
};

// Every call to system() builds a new DirectPrintSystem over the same two fakes. A test can
// therefore change `behind` or `ports` between calls and read afterwards what was done to them.
class Direct : public ::testing::Test {
  protected:
    DirectPrintSystem system() {
        // /dev/usb/lp0 is also what the fake ports report as a connected USB printer, so the
        // listing test can check that a printer known from both sides appears once.
        return {behind, ports, {"tcp://10.0.0.5:9100", "/dev/ttyS0", "/dev/usb/lp0"}};
    }
    LogSink collect() {
        // The lines are copied into `log`, because a string_view need not outlive the call. The
        // sink holds `this`, so it must not be used after the fixture is gone.
        return [this](std::string_view line) { log.emplace_back(line); };
    }
    Status print(const std::optional<std::string>& printer) {
        return system().print_raw(printer, {"Turnora Ticket", kTicket, "/tmp/ticket_1.bin"},
                                  collect());
    }

    // Nine bytes, the count expected in the log line of a successful print.
    const std::vector<std::uint8_t> kTicket{0x1B, 0x40, 0x10, 0x04, 0x01, 0x1D, 0x56, 0x41, 0x10};
    std::shared_ptr<Behind> behind = std::make_shared<Behind>();
    std::shared_ptr<FakePorts> ports = std::make_shared<FakePorts>();
    Lines log;
};

TEST_F(Direct, ListsTheQueuesThenTheUsbPrintersThenTheOperatorsOnes) {
    const auto printers = system().list_printers(collect());
    ASSERT_TRUE(printers.is_ok());
    // /dev/usb/lp0 takes its place among the USB printers, ahead of the operator's entries, even
    // though it comes last in the operator's list.
    EXPECT_EQ(printers.value(), (std::vector<model::PrinterInfo>{{"Recibo", true},
                                                                 {"/dev/usb/lp0", false},
                                                                 {"tcp://10.0.0.5:9100", false},
                                                                 {"/dev/ttyS0", false}}));
    EXPECT_EQ(log, (Lines{"[direct] Impressora direta encontrada: /dev/usb/lp0",
                          "[direct] Impressora direta encontrada: tcp://10.0.0.5:9100",
                          "[direct] Impressora direta encontrada: /dev/ttyS0"}));

    // Without CUPS the direct printers are still listed; with none, the failure stands.
    log.clear();
    // Only the queues fail from here on; the ports and the operator's list are as before.
    behind->printers = Result<std::vector<model::PrinterInfo>>::fail(
        "Erro ao conectar ao CUPS: /run/cups/cups.sock: No such file or directory");
    const auto without_cups = system().list_printers(collect());
    ASSERT_TRUE(without_cups.is_ok());
    // The USB printer and the two other entries of the operator's list.
    EXPECT_EQ(without_cups.value().size(), 3U);
    // Since the result is a success, the log is the only place left for the cause, and it comes
    // before the printers found.
    EXPECT_EQ(log.front(),
              "[direct] Erro ao conectar ao CUPS: /run/cups/cups.sock: No such file or directory");
    // Both sources must be emptied to reach the failure: the USB printers here, the operator's
    // list in the constructor call below.
    ports->usb.clear();
    const auto nothing = DirectPrintSystem(behind, ports, {}).list_printers(collect());
    ASSERT_FALSE(nothing.is_ok());
    // The text of the system behind is returned as it was, without the "[direct]" prefix used in
    // the log.
    EXPECT_EQ(nothing.error(),
              "Erro ao conectar ao CUPS: /run/cups/cups.sock: No such file or directory");
}

TEST_F(Direct, WritesDirectNamesItselfAndHandsTheRestOn) {
    // The answers are needed for success: a printer without an entry here stays silent, and a
    // silent printer makes the print fail.
    ports->answers["tcp://10.0.0.5:9100"] = {0x12, 0x12, 0x12};
    ASSERT_TRUE(print(std::string("tcp://10.0.0.5:9100")).is_ok());
    EXPECT_EQ(ports->written["tcp://10.0.0.5:9100"], kTicket);
    // The job is ended exactly once on the link it was written to.
    EXPECT_EQ(ports->ended, Lines{"tcp://10.0.0.5:9100"});
    EXPECT_EQ(log,
              Lines{"[print_ticket] sent raw to printer tcp://10.0.0.5:9100 (written 9 bytes)"});

    ASSERT_TRUE(print(std::string("Recibo")).is_ok());
    ASSERT_TRUE(print(std::nullopt).is_ok());
    // The empty name is handed on as it is; choosing the default printer is left to the system
    // behind.
    EXPECT_EQ(behind->printed,
              (std::vector<std::optional<std::string>>{std::string("Recibo"), std::nullopt}));
}

TEST_F(Direct, FailureTextsNameThePrinterAndTheCause) {
    // The name looks like a path, so it is refused here and not handed on as if it were a queue,
    // which the empty `printed` below confirms.
    const Status refused = print(std::string("/etc/passwd"));
    ASSERT_FALSE(refused.is_ok());
    EXPECT_EQ(refused.error(),
              "Erro ao abrir impressora direta: /etc/passwd: nome não permitido (use /dev/usb/lpN "
              "ou tcp://HOST:PORTA)");
    EXPECT_TRUE(ports->opened.empty()) << "a refused name is never opened";
    EXPECT_TRUE(behind->printed.empty());

    // The fake's open() puts the printer's name before these words, while its write_all() returns
    // the bare words. Both final texts must still name the printer once.
    ports->refuse_open = "Connection refused";
    const Status closed = print(std::string("tcp://10.0.0.5:9100"));
    ASSERT_FALSE(closed.is_ok());
    EXPECT_EQ(closed.error(),
              "Erro ao abrir impressora direta: tcp://10.0.0.5:9100: Connection refused");

    // Opening has to work again, or the write would never be reached.
    ports->refuse_open.clear();
    ports->refuse_write = "tempo esgotado após 30 s";
    // No answers are set for this printer, yet the text gives the write's own cause and not the
    // missing confirmation.
    const Status stuck = print(std::string("/dev/usb/lp0"));
    ASSERT_FALSE(stuck.is_ok());
    EXPECT_EQ(stuck.error(),
              "Erro ao enviar para impressora direta: /dev/usb/lp0: tempo esgotado após 30 s");
}

// A ticket is printed only when the printer answers after it, with nothing in
// the way: bytes that fit in the connection's buffers prove nothing.
TEST_F(Direct, ATicketCountsOnlyWhenThePrinterTookIt) {
    // The first answer is 0x1A in every failing row that has answers, against 0x12 when all is
    // well. The second then narrows the cause: 0x32 for paper, 0x16 for the cover, and 0x12 leaves
    // plain "offline". A known cause replaces "offline" and is not added to it. A last answer of
    // 0x1E, paper near its end, must not fail the ticket.
    const struct {
        const char* what;
        std::vector<std::uint8_t> answers;  // DLE EOT 1, 2, 4; none: silent after the ticket
        std::string failure;                // empty: printed
    } cases[] = {
        {"all well", {0x12, 0x12, 0x12}, ""},
        {"paper near its end", {0x12, 0x12, 0x1E}, ""},
        {"silent after the ticket (reset, closed, not reading)",
         {},
         "a impressora não confirmou o recebimento da senha (sem resposta depois do envio)"},
        {"paper ran out", {0x1A, 0x32, 0x72}, "a impressora não imprimiu a senha (media-empty)"},
        {"cover opened", {0x1A, 0x16, 0x12}, "a impressora não imprimiu a senha (cover-open)"},
        {"offline", {0x1A, 0x12, 0x12}, "a impressora não imprimiu a senha (offline)"},
    };
    for (const auto& c : cases) {
        // Adds the row's description to a failure message. An ASSERT that fails ends the whole
        // test, so the rows after it would not run.
        SCOPED_TRACE(c.what);
        // The ports are shared by all rows, so without this the silent row would get the previous
        // row's answers.
        ports->answers.clear();
        // Silence means no entry at all. An empty vector stored under the name would be found by
        // ask(), whose at(0) would then throw.
        if (!c.answers.empty()) {
            ports->answers["/dev/usb/lp0"] = c.answers;
        }
        const Status printed = print(std::string("/dev/usb/lp0"));
        if (c.failure.empty()) {
            EXPECT_TRUE(printed.is_ok()) << printed.error();
        } else {
            ASSERT_FALSE(printed.is_ok());
            EXPECT_EQ(printed.error(),
                      "Erro ao enviar para impressora direta: /dev/usb/lp0: " + c.failure);
        }
    }
}

TEST_F(Direct, StatusFromThePrintersOwnAnswers) {
    // Three printers, three situations: lp0 answers that all is well, ttyS0 reports its paper out,
    // and the tcp one has no entry and so keeps silent.
    ports->answers["/dev/usb/lp0"] = {0x12, 0x12, 0x12};
    ports->answers["/dev/ttyS0"] = {0x1A, 0x32, 0x72};
    EXPECT_EQ(system().printer_status(std::string("/dev/usb/lp0")),
              (PrinterCondition{"/dev/usb/lp0", {}}));
    EXPECT_EQ(system().printer_status(std::string("/dev/ttyS0")),
              (PrinterCondition{"/dev/ttyS0", {"media-empty"}}));
    EXPECT_EQ(system().printer_status(std::string("tcp://10.0.0.5:9100")),
              (PrinterCondition{"tcp://10.0.0.5:9100", {"offline"}}))
        << "no answer";
    // A refused name is a status of its own here, where printing to it gives an error text.
    EXPECT_EQ(system().printer_status(std::string("/dev/sda")),
              (PrinterCondition{"/dev/sda", {"unknown-printer"}}));
    // Opening now fails for every direct printer, so lp0 is offline although its good answers are
    // still set.
    ports->refuse_open = "No such file or directory";
    EXPECT_EQ(system().printer_status(std::string("/dev/usb/lp0")),
              (PrinterCondition{"/dev/usb/lp0", {"offline"}}))
        << "unplugged";
    // Queues do not go through the ports, so the refusal above does not touch them.
    EXPECT_EQ(system().printer_status(std::string("Recibo")),
              (PrinterCondition{"Recibo", {"behind"}}));
    EXPECT_EQ(system().printer_status(std::nullopt), (PrinterCondition{"Recibo", {"behind"}}));
}

}  // namespace
}  // namespace turnora::platform
