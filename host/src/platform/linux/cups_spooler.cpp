/*
 * Sends one raw document to a CUPS queue as a single IPP Print-Job request. Opening connects to
 * the scheduler, looks the queue up by name and hands the connection and the queue's address to a
 * printer object that owns both. That object builds the request in start_document, sends it with
 * the data in write, and reads the scheduler's verdict in end_document, so the calls must come in
 * that order. Two flags carry the state from write to end_document: whether a reply is still due,
 * and whether the data went out whole.
 */
#include "platform/linux/cups_spooler.h"

#include <cups/cups.h>

#include <array>
#include <string>

#include "platform/linux/cups_connection.h"

namespace turnora::platform {

namespace {

// An ipp_t comes from libcups and must go back through ippDelete, not through delete.
struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

// The queue's address and the HTTP resource its jobs are posted to.
struct QueueAddress {
    std::string uri;
    // The path part of `uri`, here /printers/kitchen, used for the HTTP POST and for reading its
    // answer.
    std::string resource;
};

// Asks the scheduler for the queue named exactly `name` (a printer or a
// class). Fails with the scheduler's words, e.g. "The printer or class does
// not exist.".
Result<QueueAddress> find_queue(http_t* http, const std::string& name) {
    std::array<char, HTTP_MAX_URI> uri{};
    // The coding flag percent-encodes the name, so a queue called "a b" is asked for as
    // /printers/a%20b.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), "ipp", nullptr,
                     "localhost", ippPort(), "/printers/%s", name.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.data());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-uri-supported");
    const IppPtr answer(cupsDoRequest(http, request, "/"));  // takes `request`
    // IPP success codes run from 0 to IPP_STATUS_OK_EVENTS_COMPLETE (7); errors such as not-found
    // (0x0406) lie above it.
    if (!answer || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return Result<QueueAddress>::fail(cupsLastErrorString());
    }
    QueueAddress address;
    ipp_attribute_t* supported =
        ippFindAttribute(answer.get(), "printer-uri-supported", IPP_TAG_URI);
    // The scheduler's own address wins over the one built above, which stands in when the
    // attribute is absent. The text is copied into the string because `answer` frees it on return.
    address.uri = supported != nullptr ? ippGetString(supported, 0, nullptr) : uri.data();
    std::array<char, 32> scheme{};
    std::array<char, 256> user{};
    std::array<char, 256> host{};
    std::array<char, HTTP_MAX_URI> resource{};
    int port = 0;
    // Statuses below HTTP_URI_STATUS_OK are errors; the ones above it are warnings, and the parts
    // are still usable.
    if (httpSeparateURI(HTTP_URI_CODING_ALL, address.uri.c_str(), scheme.data(),
                        static_cast<int>(scheme.size()), user.data(), static_cast<int>(user.size()),
                        host.data(), static_cast<int>(host.size()), &port, resource.data(),
                        static_cast<int>(resource.size())) < HTTP_URI_STATUS_OK) {
        return Result<QueueAddress>::fail("invalid printer-uri-supported " + address.uri);
    }
    address.resource = resource.data();
    return Result<QueueAddress>::ok(std::move(address));
}

// One print job on one queue. It keeps the connection open from the lookup to the final answer.
class CupsPrinter final : public PrinterConnection {
  public:
    CupsPrinter(SchedulerConnection http, QueueAddress address)
        : http_(std::move(http)), address_(std::move(address)) {}

    // The job is made of the request and its data: nothing to refuse yet.
    Result<Unit> start_document(std::string_view title) override {
        // A string_view need not end in a NUL, which ippAddString relies on.
        const std::string job_name(title);
        // ippNewRequest already puts in the charset and language attributes, which IPP wants ahead
        // of printer-uri.
        request_.reset(ippNewRequest(IPP_OP_PRINT_JOB));
        ipp_t* request = request_.get();
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     address_.uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                     job_name.c_str());
        // The raw format has CUPS pass the bytes on without filtering them.
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     CUPS_FORMAT_RAW);
        return ok_status();
    }

    // CUPS has no pages for raw data; a page is nothing.
    Result<Unit> start_page() override { return ok_status(); }
    void end_page() override {}

    // Takes the whole document in one call, since each call posts a complete request. Needs the
    // request made by start_document.
    Result<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        // The length covers request and data together: a 200-byte request with 1000 bytes of data
        // announces 1200.
        const http_status_t sent =
            cupsSendRequest(http_.get(), request_.get(), address_.resource.c_str(),
                            ippLength(request_.get()) + bytes.size());
        // After either status end_document has a reply to collect, even though write itself goes
        // on only after CONTINUE.
        awaiting_answer_ = sent == HTTP_STATUS_CONTINUE || sent == HTTP_STATUS_OK;
        if (sent != HTTP_STATUS_CONTINUE) {
            return Result<std::size_t>::fail("cupsSendRequest");
        }
        // On failure here the reply stays due, so end_document still reads it, but reports failure
        // because `data_sent_` is false.
        if (cupsWriteRequestData(http_.get(), reinterpret_cast<const char*>(bytes.data()),
                                 bytes.size()) != HTTP_STATUS_CONTINUE) {
            return Result<std::size_t>::fail("cupsWriteRequestData");
        }
        data_sent_ = true;
        return Result<std::size_t>::ok(bytes.size());
    }

    // Success means the scheduler accepted the job, not that it has been printed.
    Result<Unit> end_document() override {
        if (!awaiting_answer_) {
            httpFlush(http_.get());
            // Without sent data there is no job to report on, and write has already told of its
            // failure. With sent data the answer was taken by an earlier call, so success can't be
            // claimed again.
            return data_sent_ ? Result<Unit>::fail("cupsGetResponse") : ok_status();
        }
        // Cleared before the read, so a second call doesn't wait for an answer already consumed.
        awaiting_answer_ = false;
        const IppPtr answer(cupsGetResponse(http_.get(), address_.resource.c_str()));
        if (!data_sent_ || !answer || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            return Result<Unit>::fail("cupsGetResponse");
        }
        return ok_status();
    }

  private:
    SchedulerConnection http_;
    QueueAddress address_;
    // Stays owned here after sending: cupsSendRequest does not free the request, unlike
    // cupsDoRequest.
    IppPtr request_;
    bool awaiting_answer_ = false;
    bool data_sent_ = false;
};

}  // namespace

Result<std::unique_ptr<PrinterConnection>> CupsSpooler::open(std::string_view name) {
    using Opened = Result<std::unique_ptr<PrinterConnection>>;
    Result<SchedulerConnection> http = connect_to_scheduler(answer_bound_);
    if (!http) {
        return Opened::fail("scheduler unreachable at " + http.error());
    }
    // An instance ("queue/instance") is no queue of its own: lp, the
    // fallback, knows instances.
    const std::string queue(name);
    // An empty name or one like "kitchen/draft" gets the words of a missing queue without a
    // lookup.
    if (queue.empty() || queue.find('/') != std::string::npos) {
        return Opened::fail("The printer or class does not exist.");
    }
    Result<QueueAddress> address = find_queue(http.value().get(), queue);
    if (!address) {
        return Opened::fail(address.error());
    }
    // The lookup's connection is moved into the printer and carries the job as well.
    return Opened::ok(
        std::make_unique<CupsPrinter>(std::move(http).value(), std::move(address).value()));
}

}  // namespace turnora::platform
