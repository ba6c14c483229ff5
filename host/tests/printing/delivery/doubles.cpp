/*
 * Records what a delivery asks of a spooler as lines of text in one list. Opening hands out a
 * connection that refers back to its spooler, so its steps land in the same list and obey the same
 * settings. The spooler must therefore outlive each connection.
 */
#include "doubles.h"

namespace turnora::testing {

namespace {

class RecordingPrinter final : public platform::PrinterConnection {
  public:
    explicit RecordingPrinter(RecordingSpooler& spooler) : spooler_(spooler) {}
    RecordingPrinter(const RecordingPrinter&) = delete;
    RecordingPrinter& operator=(const RecordingPrinter&) = delete;
    // Closing has no call of its own: "close" is recorded when the owner drops the connection, and
    // once only, as copying is deleted.
    ~RecordingPrinter() override { spooler_.calls.emplace_back("close"); }

    Result<Unit> start_document(std::string_view title) override {
        return step("start_document " + std::string(title), "start_document");
    }
    Result<Unit> start_page() override { return step("start_page", "start_page"); }
    Result<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        spooler_.calls.push_back("write " + std::to_string(bytes.size()));
        if (spooler_.refuse == "write") {
            return Result<std::size_t>::fail(spooler_.refusing_call);
        }
        return Result<std::size_t>::ok(spooler_.written_count.value_or(bytes.size()));
    }
    void end_page() override { spooler_.calls.emplace_back("end_page"); }
    Result<Unit> end_document() override { return step("end_document", "end_document"); }

  private:
    Result<Unit> step(std::string call, const std::string& kind) {
        // Recorded before the check, so a refused step still appears in the list. `kind` is
        // separate because the recorded text may also carry a title.
        spooler_.calls.push_back(std::move(call));
        if (spooler_.refuse == kind) {
            return Result<Unit>::fail(spooler_.refusing_call);
        }
        return ok_status();
    }

    RecordingSpooler& spooler_;
};

}  // namespace

Result<std::unique_ptr<platform::PrinterConnection>> RecordingSpooler::open(std::string_view name) {
    calls.push_back("open " + std::string(name));
    if (refuse == "open") {
        return Result<std::unique_ptr<platform::PrinterConnection>>::fail(
            "The printer or class does not exist.");
    }
    return Result<std::unique_ptr<platform::PrinterConnection>>::ok(
        std::make_unique<RecordingPrinter>(*this));
}

}  // namespace turnora::testing
