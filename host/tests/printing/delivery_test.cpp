// Delivery through a recording print system: the ticket file in its private
// folder, what cannot get in its way, the newest fifty kept, its log line,
// and what the print system is handed.
#include "printing/delivery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "recording_print_system.h"
#include "support/temp_folder.h"

namespace turnora::printing {
namespace {

using testing::read_bytes;
using testing::RecordingPrintSystem;
using testing::TempFolder;
using Lines = std::vector<std::string>;

// Nine bytes with a zero among them, so a copy that stopped at the first zero would not compare
// equal.
const std::vector<std::uint8_t> kTicket{0x1B, 0x40, 0x41, 0x00, 0xFF, 0x1D, 0x56, 0x41, 0x10};

class Delivery : public ::testing::Test {
  protected:
    Status deliver(const std::optional<std::string>& printer, std::uint64_t ticket_id = 4711) {
        return deliver_in(folder.path(), printer, ticket_id);
    }
    // Takes the ticket folder as a parameter, for the tests that need one that is nested, linked
    // or impossible to create.
    Status deliver_in(const std::filesystem::path& place, const std::optional<std::string>& printer,
                      std::uint64_t ticket_id) {
        return deliver_ticket(kTicket, ticket_id, printer, print_system, place,
                              [this](std::string_view line) { log.emplace_back(line); });
    }
    [[nodiscard]] std::filesystem::path file() const { return folder.path() / "ticket_4711.bin"; }
    [[nodiscard]] std::string wrote_line() const {
        return "[print_ticket] wrote temp file: \"" + file().string() + "\"";
    }

    TempFolder folder;
    RecordingPrintSystem print_system;
    Lines log;
};

// Covers the three forms a printer can take: a name with quotes and an ampersand, an empty name
// and none at all. Each must reach the print system as it was given.
TEST_F(Delivery, HandsTheBytesAndTheTicketFileToThePrintSystem) {
    for (const std::optional<std::string>& printer :
         {std::optional<std::string>("Caixa \"1\" & 2"), std::optional<std::string>(""),
          std::optional<std::string>()}) {
        SCOPED_TRACE(printer.value_or("(none)"));
        print_system.jobs.clear();
        log.clear();
        ASSERT_TRUE(deliver(printer).is_ok());
        ASSERT_EQ(print_system.jobs.size(), 1U);
        const RecordingPrintSystem::Job& job = print_system.jobs[0];
        EXPECT_EQ(job.printer, printer) << "an empty name is a name";
        EXPECT_EQ(job.title, "Turnora Ticket");
        EXPECT_EQ(job.bytes, kTicket);
        EXPECT_EQ(job.file, file());
        EXPECT_EQ(job.file_content, kTicket) << "the file is written before the print system runs";
        EXPECT_EQ(log, (Lines{wrote_line(), "[test] printed"}));
    }

    // Set after the loop because the answer stays in force for later deliveries. Its text must
    // come back unchanged as the error of the delivery.
    print_system.answer = Status::fail("WritePrinter falhou");
    const Status refused = deliver(std::string("Caixa"));
    ASSERT_FALSE(refused.is_ok());
    EXPECT_EQ(refused.error(), "WritePrinter falhou");
    EXPECT_EQ(read_bytes(file()), kTicket) << "the file stays for support";
}

TEST_F(Delivery, TicketFileHoldsExactlyTheBytesAndIsReplaced) {
    ASSERT_TRUE(deliver(std::nullopt, 0).is_ok());
    EXPECT_EQ(read_bytes(folder.path() / "ticket_0.bin"), kTicket);

    // The upper end of the id range, after 0 as the lower one; both must appear as plain unsigned
    // decimals in the file name.
    ASSERT_TRUE(deliver(std::nullopt, 18446744073709551615ULL).is_ok());
    EXPECT_EQ(read_bytes(folder.path() / "ticket_18446744073709551615.bin"), kTicket);

    // Longer than the ticket on purpose: leftovers would show as extra bytes after the ninth.
    std::ofstream(file(), std::ios::binary) << std::string(100, 'x');  // from an earlier ticket
    ASSERT_TRUE(deliver(std::string("Caixa")).is_ok());
    EXPECT_EQ(read_bytes(file()), kTicket);
}

TEST_F(Delivery, BackslashesInThePathAreDoubledInTheLog) {
    // A single folder name with one backslash in it, which is an ordinary character on POSIX
    // systems.
    const auto odd = folder.path() / "a\\b";
    std::filesystem::create_directory(odd);
    ASSERT_TRUE(deliver_in(odd, std::nullopt, 5).is_ok());
    EXPECT_EQ(log.front(), "[print_ticket] wrote temp file: \"" + folder.path().string() +
                               "/a\\\\b/ticket_5.bin\"");
}

TEST_F(Delivery, UnwritableTicketFolderFailsBeforeAnyPrinterIsContacted) {
    // A regular file as the parent makes the folder impossible to create, whatever rights the test
    // runs with. A folder that is merely missing would not do, because delivery creates it.
    std::ofstream(folder.path() / "a-file") << "not a folder";
    for (const std::optional<std::string>& printer :
         {std::optional<std::string>("Caixa"), std::optional<std::string>()}) {
        const Status outcome = deliver_in(folder.path() / "a-file" / "tickets", printer, 1);
        ASSERT_FALSE(outcome.is_ok());
        EXPECT_EQ(outcome.error(), "Erro ao escrever arquivo temporário: Not a directory");
    }
    EXPECT_TRUE(print_system.jobs.empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(Delivery, TheTicketFolderAndFileArePrivate) {
    // Neither "state" nor "tickets" exists yet, so the delivery has to create both levels.
    const auto tickets = folder.path() / "state" / "tickets";
    ASSERT_TRUE(deliver_in(tickets, std::string("Caixa"), 4711).is_ok());
    // The mask keeps the read, write and execute bits of owner, group and others and drops the
    // set-id and sticky bits, which are not compared here.
    const auto mode = [](const std::filesystem::path& p) {
        return std::filesystem::status(p).permissions() & std::filesystem::perms::all;
    };
    EXPECT_EQ(mode(tickets), std::filesystem::perms::owner_all);
    EXPECT_EQ(mode(tickets / "ticket_4711.bin"),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A folder someone opened up is closed again; one that is a link is refused.
    std::filesystem::permissions(tickets, std::filesystem::perms::all);
    ASSERT_TRUE(deliver_in(tickets, std::string("Caixa"), 4712).is_ok());
    EXPECT_EQ(mode(tickets), std::filesystem::perms::owner_all);
    // The link leads to an existing, usable folder, so being a link is the only ground for the
    // refusal. That the folder is still empty afterwards shows nothing was written through it.
    const auto elsewhere = folder.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, folder.path() / "linked");
    const Status linked = deliver_in(folder.path() / "linked", std::string("Caixa"), 1);
    ASSERT_FALSE(linked.is_ok());
    EXPECT_EQ(linked.error(),
              "Erro ao escrever arquivo temporário: " + (folder.path() / "linked").string() +
                  ": a pasta é um link simbólico");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

// Neither obstacle makes the delivery fail. The link gives way to a regular file under the
// expected name, while the folder leads to a longer name.
TEST_F(Delivery, WhatWasInTheWayCannotRedirectOrBlockTheTicket) {
    // A link where the ticket file goes: replaced, not followed.
    const auto target = folder.path() / "precious";
    std::ofstream(target) << "keep";
    std::filesystem::create_symlink(target, file());
    ASSERT_TRUE(deliver(std::string("Caixa")).is_ok());
    EXPECT_EQ(read_bytes(target), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(std::filesystem::is_symlink(file()));
    EXPECT_EQ(read_bytes(file()), kTicket);

    // A folder where the ticket file goes: the ticket keeps a name of its own.
    std::filesystem::create_directory(folder.path() / "ticket_77.bin");
    // The first delivery left its own line and job behind; without clearing, front() and jobs[0]
    // would still describe that one.
    log.clear();
    print_system.jobs.clear();
    ASSERT_TRUE(deliver(std::string("Caixa"), 77).is_ok());
    ASSERT_EQ(print_system.jobs.size(), 1U);
    // Only the start of the substitute name is known beforehand, so the real path is taken from
    // the job and then used to check the content and the log line.
    const std::filesystem::path used = print_system.jobs[0].file;
    EXPECT_EQ(used.parent_path(), folder.path());
    EXPECT_TRUE(used.filename().string().starts_with("ticket_77.bin.")) << used;
    EXPECT_EQ(read_bytes(used), kTicket);
    EXPECT_EQ(log.front(), "[print_ticket] wrote temp file: \"" + used.string() + "\"");
}

TEST_F(Delivery, KeepsOnlyTheNewestFiftyTickets) {
    // 60 tickets from the past, one a minute, and two things that are no tickets.
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int i = 1; i <= 60; ++i) {
        const auto old = folder.path() / ("ticket_" + std::to_string(i) + ".bin");
        std::ofstream(old) << i;
        // Ticket 1 becomes 60 minutes old and ticket 60 one minute, so a higher number means a
        // newer file. The time is set after the stream has closed, as a later write would renew
        // it.
        std::filesystem::last_write_time(old, now - std::chrono::minutes(61 - i));
    }
    std::ofstream(folder.path() / "notes.txt") << "support";
    // The link shares the "ticket_" prefix but not the ".bin" ending. It must be neither removed
    // nor counted among the fifty.
    std::filesystem::create_symlink(folder.path() / "notes.txt", folder.path() / "ticket_link");

    ASSERT_TRUE(deliver(std::string("Caixa")).is_ok());

    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        left.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, and text order differs from number order, so
    // both lists are sorted before they are compared.
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{"notes.txt", "ticket_4711.bin", "ticket_link"};
    // The ticket just delivered takes one of the fifty places, which leaves 49 for the old ones:
    // 12 to 60 stay and 1 to 11 go.
    for (int i = 12; i <= 60; ++i) {
        expected.push_back("ticket_" + std::to_string(i) + ".bin");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

}  // namespace
}  // namespace turnora::printing
