// Delivery through a recording print system: the ticket file, its log line,
// and what the print system is handed.
#include "printing/delivery.h"

#include <gtest/gtest.h>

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

const std::vector<std::uint8_t> kTicket{0x1B, 0x40, 0x41, 0x00, 0xFF, 0x1D, 0x56, 0x41, 0x10};

class Delivery : public ::testing::Test {
  protected:
    Status deliver(const std::optional<std::string>& printer, std::uint64_t ticket_id = 4711) {
        return deliver_in(folder.path(), printer, ticket_id);
    }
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

    print_system.answer = Status::fail("WritePrinter falhou");
    const Status refused = deliver(std::string("Caixa"));
    ASSERT_FALSE(refused.is_ok());
    EXPECT_EQ(refused.error(), "WritePrinter falhou");
    EXPECT_EQ(read_bytes(file()), kTicket) << "the file stays for support";
}

TEST_F(Delivery, TicketFileHoldsExactlyTheBytesAndIsReplaced) {
    ASSERT_TRUE(deliver(std::nullopt, 0).is_ok());
    EXPECT_EQ(read_bytes(folder.path() / "ticket_0.bin"), kTicket);

    ASSERT_TRUE(deliver(std::nullopt, 18446744073709551615ULL).is_ok());
    EXPECT_EQ(read_bytes(folder.path() / "ticket_18446744073709551615.bin"), kTicket);

    std::ofstream(file(), std::ios::binary) << std::string(100, 'x');  // from an earlier ticket
    ASSERT_TRUE(deliver(std::string("Caixa")).is_ok());
    EXPECT_EQ(read_bytes(file()), kTicket);
}

TEST_F(Delivery, BackslashesInThePathAreDoubledInTheLog) {
    const auto odd = folder.path() / "a\\b";
    std::filesystem::create_directory(odd);
    ASSERT_TRUE(deliver_in(odd, std::nullopt, 5).is_ok());
    EXPECT_EQ(log.front(), "[print_ticket] wrote temp file: \"" + folder.path().string() +
                               "/a\\\\b/ticket_5.bin\"");
}

TEST_F(Delivery, UnwritableTempFolderFailsBeforeAnyPrinterIsContacted) {
    for (const std::optional<std::string>& printer :
         {std::optional<std::string>("Caixa"), std::optional<std::string>()}) {
        const Status outcome = deliver_in(folder.path() / "missing", printer, 1);
        ASSERT_FALSE(outcome.is_ok());
        EXPECT_EQ(outcome.error(),
                  "Erro ao escrever arquivo temporário: No such file or directory");
    }
    EXPECT_TRUE(print_system.jobs.empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(Delivery, SymbolicLinkInPlaceOfTheTicketFileIsNotFollowed) {
    const auto target = folder.path() / "precious";
    std::ofstream(target) << "keep";
    std::filesystem::create_symlink(target, file());
    const Status outcome = deliver(std::string("Caixa"));
    ASSERT_FALSE(outcome.is_ok());
    EXPECT_EQ(outcome.error(),
              "Erro ao escrever arquivo temporário: Too many levels of symbolic links");
    EXPECT_EQ(read_bytes(target), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(print_system.jobs.empty());
}

}  // namespace
}  // namespace turnora::printing
