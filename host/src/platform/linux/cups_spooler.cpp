#include "platform/linux/cups_spooler.h"

#include <cups/cups.h>

#include <array>
#include <string>

#include "platform/linux/cups_connection.h"

namespace turnora::platform {

namespace {

struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestFree>;

struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

// The queue's address and the HTTP resource its jobs are posted to.
struct QueueAddress {
    std::string uri;
    std::string resource;
};

QueueAddress address_of(const cups_dest_t& dest) {
    const char* supported = cupsGetOption("printer-uri-supported", dest.num_options, dest.options);
    QueueAddress address;
    address.uri =
        supported != nullptr ? supported : std::string("ipp://localhost/printers/") + dest.name;
    std::array<char, 32> scheme{};
    std::array<char, 256> user{};
    std::array<char, 256> host{};
    std::array<char, 1024> resource{};
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, address.uri.c_str(), scheme.data(),
                        static_cast<int>(scheme.size()), user.data(), static_cast<int>(user.size()),
                        host.data(), static_cast<int>(host.size()), &port, resource.data(),
                        static_cast<int>(resource.size())) >= HTTP_URI_STATUS_OK) {
        address.resource = resource.data();
    } else {
        address.resource = std::string("/printers/") + dest.name;
    }
    return address;
}

class CupsPrinter final : public PrinterConnection {
  public:
    CupsPrinter(SchedulerConnection http, DestPtr dest)
        : http_(std::move(http)), dest_(std::move(dest)), address_(address_of(*dest_)) {}

    // The job is made of the request and its data: nothing to refuse yet.
    Result<Unit> start_document(std::string_view title) override {
        const std::string job_name(title);
        request_.reset(ippNewRequest(IPP_OP_PRINT_JOB));
        ipp_t* request = request_.get();
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     address_.uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                     job_name.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     CUPS_FORMAT_RAW);
        cupsEncodeOptions2(request, dest_->num_options, dest_->options, IPP_TAG_OPERATION);
        cupsEncodeOptions2(request, dest_->num_options, dest_->options, IPP_TAG_JOB);
        return ok_status();
    }

    // CUPS has no pages for raw data; a page is nothing.
    Result<Unit> start_page() override { return ok_status(); }
    void end_page() override {}

    Result<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        const http_status_t sent =
            cupsSendRequest(http_.get(), request_.get(), address_.resource.c_str(),
                            ippLength(request_.get()) + bytes.size());
        awaiting_answer_ = sent == HTTP_STATUS_CONTINUE || sent == HTTP_STATUS_OK;
        if (sent != HTTP_STATUS_CONTINUE) {
            return Result<std::size_t>::fail("cupsSendRequest");
        }
        if (cupsWriteRequestData(http_.get(), reinterpret_cast<const char*>(bytes.data()),
                                 bytes.size()) != HTTP_STATUS_CONTINUE) {
            return Result<std::size_t>::fail("cupsWriteRequestData");
        }
        data_sent_ = true;
        return Result<std::size_t>::ok(bytes.size());
    }

    Result<Unit> end_document() override {
        if (!awaiting_answer_) {
            httpFlush(http_.get());
            return data_sent_ ? Result<Unit>::fail("cupsGetResponse") : ok_status();
        }
        awaiting_answer_ = false;
        const IppPtr answer(cupsGetResponse(http_.get(), address_.resource.c_str()));
        if (!data_sent_ || !answer || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            return Result<Unit>::fail("cupsGetResponse");
        }
        return ok_status();
    }

  private:
    SchedulerConnection http_;
    DestPtr dest_;
    QueueAddress address_;
    IppPtr request_;
    bool awaiting_answer_ = false;
    bool data_sent_ = false;
};

}  // namespace

Result<std::unique_ptr<PrinterConnection>> CupsSpooler::open(std::string_view name) {
    using Opened = Result<std::unique_ptr<PrinterConnection>>;
    Result<SchedulerConnection> http = connect_to_scheduler();
    if (!http) {
        return Opened::fail("scheduler unreachable at " + http.error());
    }
    // "queue/instance" names an instance of a queue, as lp -d does.
    const std::string full(name);
    const std::size_t slash = full.find('/');
    const std::string queue = full.substr(0, slash);
    const std::string instance = slash == std::string::npos ? "" : full.substr(slash + 1);
    if (queue.empty()) {
        return Opened::fail("The printer or class does not exist.");
    }
    DestPtr dest(cupsGetNamedDest(http.value().get(), queue.c_str(),
                                  instance.empty() ? nullptr : instance.c_str()));
    if (!dest) {
        return Opened::fail(cupsLastErrorString());
    }
    return Opened::ok(std::make_unique<CupsPrinter>(std::move(http).value(), std::move(dest)));
}

}  // namespace turnora::platform
