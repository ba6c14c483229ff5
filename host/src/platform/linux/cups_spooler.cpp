#include "platform/linux/cups_spooler.h"

#include <cups/cups.h>

#include <string>

#include "platform/linux/cups_connection.h"

namespace turnora::platform {

namespace {

struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestFree>;

class CupsPrinter final : public PrinterConnection {
  public:
    explicit CupsPrinter(DestPtr dest) : dest_(std::move(dest)) {}
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;
    ~CupsPrinter() override {
        if (job_id_ != 0 && !finished_) {
            cancel();  // a document that was never ended must not print half
        }
    }

    Result<Unit> start_document(std::string_view title) override {
        const std::string title_text(title);
        job_id_ = cupsCreateJob(CUPS_HTTP_DEFAULT, dest_->name, title_text.c_str(),
                                dest_->num_options, dest_->options);
        if (job_id_ == 0) {
            return Result<Unit>::fail("cupsCreateJob");
        }
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest_->name, job_id_, title_text.c_str(),
                              CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
            cancel();
            return Result<Unit>::fail("cupsStartDocument");
        }
        return ok_status();
    }

    // CUPS has no pages for raw data; a page is a no-op.
    Result<Unit> start_page() override { return ok_status(); }
    void end_page() override {}

    Result<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(bytes.data()),
                                 bytes.size()) != HTTP_STATUS_CONTINUE) {
            write_failed_ = true;
            return Result<std::size_t>::fail("cupsWriteRequestData");
        }
        return Result<std::size_t>::ok(bytes.size());
    }

    Result<Unit> end_document() override {
        const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, dest_->name);
        if (write_failed_ || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
            cancel();
            return Result<Unit>::fail("cupsFinishDocument");
        }
        finished_ = true;
        return ok_status();
    }

  private:
    void cancel() {
        if (job_id_ != 0) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, dest_->name, job_id_, 0);
        }
        finished_ = true;
    }

    DestPtr dest_;
    int job_id_ = 0;
    bool write_failed_ = false;
    bool finished_ = false;
};

}  // namespace

Result<std::unique_ptr<PrinterConnection>> CupsSpooler::open(std::string_view name) {
    using Opened = Result<std::unique_ptr<PrinterConnection>>;
    // "queue/instance" names an instance of a queue, as lp -d does.
    const std::string full(name);
    const std::size_t slash = full.find('/');
    const std::string queue = full.substr(0, slash);
    const std::string instance = slash == std::string::npos ? "" : full.substr(slash + 1);
    if (queue.empty()) {
        return Opened::fail("The printer or class does not exist.");
    }
    DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(),
                                  instance.empty() ? nullptr : instance.c_str()));
    if (!dest) {
        // The scheduler's answer for an unknown name and for being down can
        // read alike; say which it is.
        std::string reason = cupsLastErrorString();
        if (const auto reachable = connect_to_scheduler(); !reachable) {
            reason = "scheduler unreachable at " + reachable.error();
        }
        return Opened::fail(reason);
    }
    return Opened::ok(std::make_unique<CupsPrinter>(std::move(dest)));
}

}  // namespace turnora::platform
