// Delivery against a real private cupsd whose queues Recepcao (the default)
// and Balcao send to virtual receipt printers; run through scripts/with-cups.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/cups_print_system.h"
#include "platform/native.h"
#include "printing/delivery.h"
#include "printing/printing_service.h"
#include "support/capture.h"
#include "support/temp_folder.h"

namespace turnora::printing {
namespace {

using testing::capture_dir;
using testing::next_capture;
using testing::read_bytes;
using testing::TempFolder;
using testing::wait_for;
using Lines = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so no test sees another's log lines. A test hands
// bytes to deliver and then compares the returned Status, the log lines and, where a job gets
// through, the file captured from the virtual printer.
class CupsDelivery : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no job is sent when the
        // capture folder is not set.
        ASSERT_FALSE(capture_dir().empty()) << "run through scripts/with-cups";
    }
    // The ticket id is fixed at 31, and wrote_line expects ticket_31.bin for that reason; the two
    // have to change together.
    Status deliver(std::span<const std::uint8_t> bytes, const std::optional<std::string>& printer,
                   platform::PrintSystem& through) {
        return deliver_ticket(bytes, 31, printer, through, folder.path(), collect());
    }
    Status deliver(std::span<const std::uint8_t> bytes, const std::optional<std::string>& printer) {
        return deliver(bytes, printer, *print_system);
    }
    // The sink holds this and appends a copy of each line, so it must not be called once the
    // fixture is gone.
    LogSink collect() {
        return [this](std::string_view line) { log.emplace_back(line); };
    }
    [[nodiscard]] std::string wrote_line() const {
        return "[print_ticket] wrote temp file: \"" + (folder.path() / "ticket_31.bin").string() +
               "\"";
    }

    TempFolder folder;
    // The sink given here drops its lines, so log holds only what comes through collect(). The
    // exact log comparisons below depend on that.
    std::shared_ptr<platform::PrintSystem> print_system =
        platform::make_native_print_system([](std::string_view) {}, {});
    // Shared by the print systems that some tests build themselves and by the admin tools of the
    // rejection test.
    std::shared_ptr<platform::ProcessRunner> runner = platform::make_native_process_runner();
    Lines log;
};

// Values 0 to 255 in order: a filter that drops, expands or recodes a single value, such as NUL or
// a line feed, shows up as a difference.
std::vector<std::uint8_t> every_byte_value() {
    std::vector<std::uint8_t> bytes(256);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

TEST_F(CupsDelivery, RawJobBytesArriveUnchanged) {
    const auto bytes = every_byte_value();
    // The capture path is asked for before the job is sent, and waited for afterwards: a
    // successful Status does not by itself mean that the printer's file is there to read.
    const auto capture = next_capture("Balcao");
    const Status outcome = deliver(bytes, std::string("Balcao"));
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    ASSERT_TRUE(wait_for(capture));
    EXPECT_EQ(read_bytes(capture), bytes);
    EXPECT_EQ(log, (Lines{wrote_line(),
                          "[print_ticket] sent raw to printer via cupsWriteRequestData (written "
                          "256 bytes)"}));
}

// Goes through PrintingService instead of deliver, so composing, the temp file and the queue are
// covered in one pass. The expected bytes are built from the same payload: a change in the
// ticket's layout alters both sides and does not fail here.
TEST_F(CupsDelivery, PrintTicketSendsTheComposedTicket) {
    model::PrintTicketPayload payload;
    payload.printer_name = "Recepcao";
    payload.ticket_id = 31;
    payload.ticket_number = 12;
    payload.ticket_label = "P012";
    payload.service_name = "Atendimento Geral";
    payload.priority_name = "Preferencial";
    payload.unit_name = "Unidade Centro";
    payload.workspace_name = "Prefeitura";
    payload.created_at = "2026-12-17T10:30:00";
    payload.tracking_url = "http://127.0.0.1:8787/t/31";
    const auto expected = build_ticket_bytes(payload, {}, [](std::string_view) {});

    const auto capture = next_capture("Recepcao");
    // The folder callback points the service at the fixture's folder, which lets the test read the
    // temp file back below.
    const PrintingService service(
        collect(), print_system, {}, [this] { return folder.path(); },
        std::make_shared<model::NoHealthRecord>());
    const Status outcome = service.print_ticket(payload);
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    ASSERT_TRUE(wait_for(capture));
    EXPECT_EQ(read_bytes(capture), expected);
    // The temp file is still in place after a successful print and holds the same bytes as the
    // job.
    EXPECT_EQ(read_bytes(folder.path() / "ticket_31.bin"), expected);
    // Only the first line is compared: the payload is logged before anything else the service
    // reports.
    EXPECT_EQ(log.front(), "[print_ticket] payload: " + model::describe(payload));
}

// With no printer named, the bytes must come out at Recepcao, and the log must show the lp route
// with no CUPS lookup before it.
TEST_F(CupsDelivery, NoPrinterGoesToTheDefaultDestination) {
    const std::vector<std::uint8_t> bytes{0x1B, 0x40, 'o', 'i', 0x0A, 0x1D, 0x56, 0x41, 0x10};
    const auto capture = next_capture("Recepcao");
    const Status outcome = deliver(bytes, std::nullopt);
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    ASSERT_TRUE(wait_for(capture));
    EXPECT_EQ(read_bytes(capture), bytes);
    EXPECT_EQ(log, (Lines{wrote_line(), "[print_ticket] print started (lp default destination)"}));
}

// The queue is missing for CUPS and for lp alike, so the error returned is lp's own message,
// including its final newline. The log ends at the fallback line, as nothing was sent.
TEST_F(CupsDelivery, UnknownPrinterTakesTheLpFallbackWhichRefusesIt) {
    const std::vector<std::uint8_t> bytes{0x1B, 0x40};
    const Status outcome = deliver(bytes, std::string("Inexistente"));
    ASSERT_FALSE(outcome.is_ok());
    EXPECT_EQ(outcome.error(),
              "Erro ao enviar para impressora (lp fallback): lp: Error - The printer or class "
              "does not exist.\n");
    EXPECT_EQ(log,
              (Lines{wrote_line(),
                     "[print_ticket] CUPS printer lookup: The printer or class does not exist.",
                     "[print_ticket] CUPS printer lookup failed, falling back to lp"}));
}

TEST_F(CupsDelivery, LpFallbackDeliversTheBytesUnchanged) {
    // The scheduler does not find a queue that lp can reach; it knows the
    // job lp made.
    struct Lost final : platform::CupsScheduler {
        // Calls that are not faked go to the real scheduler. The job lp creates exists there, so a
        // question about its state gets a true answer.
        platform::LibcupsScheduler real;
        platform::QueueListing list_queues() override { return {}; }
        platform::RawJobOutcome print_raw_job(std::string_view /*queue*/,
                                              std::string_view /*title*/,
                                              std::span<const std::uint8_t> /*bytes*/,
                                              std::chrono::milliseconds /*bound*/) override {
            // The no_queue outcome is what leads to lp; its message is the text expected in the
            // lookup line of the log.
            return {platform::RawJobOutcome::Outcome::no_queue,
                    "The printer or class does not exist.", 0, ""};
        }
        platform::QueueState queue_state(const std::optional<std::string>& queue,
                                         std::chrono::milliseconds bound) override {
            return real.queue_state(queue, bound);
        }
        platform::JobLookup job_state(int job_id, std::chrono::milliseconds bound) override {
            return real.job_state(job_id, bound);
        }
        std::optional<std::vector<platform::UnfinishedJob>> unfinished_jobs(
            const std::string& queue, std::chrono::milliseconds bound) override {
            return real.unfinished_jobs(queue, bound);
        }
        bool cancel_job(int job_id, std::chrono::milliseconds bound) override {
            return real.cancel_job(job_id, bound);
        }
    };
    // Only the scheduler is replaced. The runner is the native one, so lp really runs and the
    // bytes reach the printer behind Balcao.
    platform::CupsPrintSystem lost(std::make_shared<Lost>(), runner);
    const auto bytes = every_byte_value();
    const auto capture = next_capture("Balcao");
    const Status outcome = deliver(bytes, std::string("Balcao"), lost);
    ASSERT_TRUE(outcome.is_ok()) << outcome.error();
    ASSERT_TRUE(wait_for(capture));
    EXPECT_EQ(read_bytes(capture), bytes);
    EXPECT_EQ(log,
              (Lines{wrote_line(),
                     "[print_ticket] CUPS printer lookup: The printer or class does not exist.",
                     "[print_ticket] CUPS printer lookup failed, falling back to lp",
                     "[print_ticket] sent raw to printer via lp command (fallback)"}));
}

// Here the queue exists but is closed, unlike the unknown printer above: the refusal is final, and
// the log must hold no line about falling back to lp.
TEST_F(CupsDelivery, QueueThatRejectsJobsIsARefusalWithoutFallback) {
    // ASSERT_TRUE returns from the lambda only: a tool that fails marks the test as failed, but
    // the test body goes on.
    const auto admin = [&](const char* tool) {
        const auto done = runner->run({tool, {"Balcao"}}, std::chrono::seconds(30));
        ASSERT_TRUE(done.is_ok() && done.value().exit_status == 0) << tool;
    };
    admin("cupsreject");
    const std::vector<std::uint8_t> bytes{0x1B, 0x40};
    const Status outcome = deliver(bytes, std::string("Balcao"));
    // The queue is reopened before the first assertion, since a fatal one would leave the test and
    // keep Balcao closed for later tests.
    admin("cupsaccept");
    ASSERT_FALSE(outcome.is_ok());
    EXPECT_EQ(outcome.error(),
              "Erro ao imprimir: o CUPS recusou a senha: Destination \"Balcao\" is not accepting "
              "jobs.");
    EXPECT_EQ(log, (Lines{wrote_line(),
                          "[print_ticket] cupsGetResponse falhou: Destination "
                          "\"Balcao\" is not accepting jobs."}));
}

TEST_F(CupsDelivery, SchedulerThatIsDownIsNamedAsSuch) {
    // libcups reads CUPS_SERVER once per thread: a fresh thread sees the change.
    const std::string server = std::getenv("CUPS_SERVER");
    ::setenv("CUPS_SERVER", "/nonexistent/turnora/cups.sock", 1);
    Status outcome = ok_status();
    // Joined at once, so the thread has finished with outcome, log and the environment before this
    // thread reads or changes them.
    std::thread([&] {
        const std::vector<std::uint8_t> bytes{0x1B, 0x40};
        // Balcao is a real queue, so the failure can come only from the changed server address.
        outcome = deliver(bytes, std::string("Balcao"));
    }).join();
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    ASSERT_FALSE(outcome.is_ok());
    // Not lp's "The printer or class does not exist.": lp asks the same scheduler.
    EXPECT_EQ(
        outcome.error(),
        "Erro ao conectar ao CUPS: /nonexistent/turnora/cups.sock: No such file or directory");
    EXPECT_EQ(log, (Lines{wrote_line(),
                          "[print_ticket] CUPS printer lookup: scheduler unreachable at "
                          "/nonexistent/turnora/cups.sock: No such file or directory"}));
}

// A scheduler that takes connections and never answers.
class StuckScheduler {
  public:
    // Listening without ever calling accept is enough: the kernel completes connections and holds
    // them in the backlog, so a client connects, sends its request and waits for a reply that does
    // not come.
    explicit StuckScheduler(const std::filesystem::path& socket_path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = socket_path.string();
        // At most one byte less than the array is copied into the zeroed address, which keeps the
        // last byte as the terminator.
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor,
        // so a failed setup ends the program.
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(fd_, 16) != 0) {
            std::abort();
        }
    }
    // The object owns its descriptor; a copy would close the same one a second time.
    StuckScheduler(const StuckScheduler&) = delete;
    StuckScheduler& operator=(const StuckScheduler&) = delete;
    ~StuckScheduler() { ::close(fd_); }

  private:
    int fd_ = -1;
};

// Covers both routes, a named queue and the default destination. Each delivery is timed by itself
// and must end with the same timeout error.
TEST_F(CupsDelivery, StuckSchedulerCostsOneDeadlineAndIsNamed) {
    const auto stuck_path = folder.path() / "stuck.sock";
    const StuckScheduler stuck(stuck_path);
    const std::string server = std::getenv("CUPS_SERVER");
    ::setenv("CUPS_SERVER", stuck_path.c_str(), 1);  // for this thread's libcups and for lp
    std::vector<Status> outcomes;
    std::vector<std::chrono::steady_clock::duration> took;
    std::thread([&] {
        // The 500 ms given here is the "0,5 s" expected in the error text; change them together.
        platform::CupsPrintSystem stuck_cups(std::make_shared<platform::LibcupsScheduler>(), runner,
                                             {.delivery = std::chrono::milliseconds(500)});
        const std::vector<std::uint8_t> bytes{0x1B, 0x40};
        for (const std::optional<std::string>& printer :
             {std::optional<std::string>("Balcao"), std::optional<std::string>()}) {
            const auto start = std::chrono::steady_clock::now();
            outcomes.push_back(deliver(bytes, printer, stuck_cups));
            took.push_back(std::chrono::steady_clock::now() - start);
        }
    }).join();
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    // Checked first because the loop indexes took with the same i.
    ASSERT_EQ(outcomes.size(), 2U);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        ASSERT_FALSE(outcomes[i].is_ok());
        EXPECT_EQ(outcomes[i].error(), "Erro ao conectar ao CUPS: " + stuck_path.string() +
                                           ": tempo esgotado após 0,5 s");
        // libcups adds one fixed wait of 1 s (for the scheduler's "100 Continue")
        // to the request; a second wait (lp after CUPS) would take 3 s or more.
        EXPECT_LT(took[i], std::chrono::milliseconds(2'400)) << "one deadline for the whole ticket";
    }
}

}  // namespace
}  // namespace turnora::printing
