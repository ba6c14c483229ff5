/*
 * Printers opened here write each call into the `calls` list of the RecordingWinspool that made
 * them, so one list shows the order across opening, printing and closing. A step fails when
 * `refuse` names it.
 */
#include "doubles.h"

namespace turnora::testing {

namespace {

class RecordingPrinter final : public platform::WinspoolPrinter {
  public:
    explicit RecordingPrinter(RecordingWinspool& spooler) : spooler_(spooler) {}
    RecordingPrinter(const RecordingPrinter&) = delete;
    RecordingPrinter& operator=(const RecordingPrinter&) = delete;
    // Closing is recorded on destruction, so it shows up after a refused step too.
    ~RecordingPrinter() override { spooler_.calls.emplace_back("close"); }

    bool start_doc(std::string_view title) override {
        return step("start_document " + std::string(title), "start_document");
    }
    bool start_page() override { return step("start_page", "start_page"); }
    std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        if (!step("write " + std::to_string(bytes.size()), "write")) {
            return std::nullopt;
        }
        // A smaller `written_count` plays a short write that still succeeds.
        return spooler_.written_count.value_or(bytes.size());
    }
    bool end_page() override { return step("end_page", "end_page"); }
    bool end_doc() override { return step("end_document", "end_document"); }
    std::optional<platform::SpoolerPrinterState> state() override {
        if (!step("get_printer", "state")) {
            return std::nullopt;
        }
        return spooler_.printer_state;
    }

  private:
    bool step(std::string call, const std::string& kind) {
        // Recorded before the refusal is decided, so a refused call is listed too: "write 9"
        // appears even when `refuse` is "write".
        spooler_.calls.push_back(std::move(call));
        return spooler_.refuse != kind;
    }

    // Not owned; the spooler must outlive the printer, whose destructor still writes to it.
    RecordingWinspool& spooler_;
};

}  // namespace

std::unique_ptr<platform::WinspoolPrinter> RecordingWinspool::open(std::string_view name) {
    calls.push_back("open " + std::string(name));
    if (refuse == "open") {
        return nullptr;
    }
    return std::make_unique<RecordingPrinter>(*this);
}

}  // namespace turnora::testing
