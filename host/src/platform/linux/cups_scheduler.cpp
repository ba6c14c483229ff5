/*
 * Speaks IPP to the CUPS scheduler through libcups: it lists queues, submits raw jobs, reads the
 * state of queues and jobs, and cancels jobs. Each public method opens a connection of its own,
 * sends its request and turns the answer into a plain result, so no libcups object leaves this
 * code. Failures are judged in a fixed order: first whether there was a connection and an answer
 * at all, then cupsLastError(). libcups replaces that status with each request, so it has to be
 * read before the next one is made.
 */
#include "platform/linux/cups_scheduler.h"

#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "platform/process.h"

namespace turnora::platform {

namespace {

// Frees IPP messages on every return path. It is only for messages owned here: cupsDoRequest frees
// the request it is given, so requests meant for it stay raw pointers.
struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

// The queue's address and the HTTP resource its jobs are posted to.
struct QueueAddress {
    std::string uri;
    std::string resource;
};

using Clock = std::chrono::steady_clock;

// Why a request that got no answer failed: the wait ran out, or the
// connection's own words.
std::string no_answer_reason(Clock::time_point start, std::chrono::milliseconds bound) {
    // The 50 ms of slack let a wait that ended just short of its bound count as a timeout: with a
    // bound of 2,000 ms, that is from 1,950 ms on.
    if (Clock::now() - start >= bound - std::chrono::milliseconds(50)) {
        return std::string(cupsServer()) + ": " + timeout_text(bound);
    }
    return std::string(cupsServer()) + ": " + cupsLastErrorString();
}

// The ipp://localhost/printers/NAME address of a queue.
std::string queue_uri(const std::string& name) {
    std::array<char, HTTP_MAX_URI> uri{};
    // The name is percent-encoded on the way in, so a blank becomes %20 and the address stays well
    // formed.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), "ipp", nullptr,
                     "localhost", ippPort(), "/printers/%s", name.c_str());
    return uri.data();
}

// Asks the scheduler for the queue named exactly `name` (a printer or a
// class). Fails with the scheduler's words, e.g. "The printer or class does
// not exist."; `answered` says whether the scheduler answered at all.
Result<QueueAddress> find_queue(http_t* http, const std::string& name, bool& answered) {
    const std::string uri = queue_uri(name);
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-uri-supported");
    const IppPtr answer(cupsDoRequest(http, request, "/"));  // takes `request`
    // Set before the first return: a failed result alone does not tell the caller whether the
    // queue is unknown or the scheduler silent.
    answered = answer != nullptr;
    if (!answer || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return Result<QueueAddress>::fail(cupsLastErrorString());
    }
    QueueAddress address;
    ipp_attribute_t* supported =
        ippFindAttribute(answer.get(), "printer-uri-supported", IPP_TAG_URI);
    // The address the scheduler gives comes first; the one assembled here stands in when the
    // attribute is missing.
    address.uri = supported != nullptr ? ippGetString(supported, 0, nullptr) : uri;
    std::array<char, 32> scheme{};
    std::array<char, 256> user{};
    std::array<char, 256> host{};
    std::array<char, HTTP_MAX_URI> resource{};
    int port = 0;
    // Only the resource is used afterwards. The other buffers are there because httpSeparateURI
    // writes every part of the address.
    if (httpSeparateURI(HTTP_URI_CODING_ALL, address.uri.c_str(), scheme.data(),
                        static_cast<int>(scheme.size()), user.data(), static_cast<int>(user.size()),
                        host.data(), static_cast<int>(host.size()), &port, resource.data(),
                        static_cast<int>(resource.size())) < HTTP_URI_STATUS_OK) {
        // `answered` is already true at this point, so print_raw_job() reports an address that
        // cannot be split as no_queue.
        return Result<QueueAddress>::fail("invalid printer-uri-supported " + address.uri);
    }
    address.resource = resource.data();
    return Result<QueueAddress>::ok(std::move(address));
}

// Owner of the destination array for one listing, freed together with the count it came with, also
// on an early return.
class Dests {
  public:
    Dests() = default;
    Dests(const Dests&) = delete;
    Dests& operator=(const Dests&) = delete;
    ~Dests() { cupsFreeDests(count_, dests_); }

    int fetch(http_t* http) {
        count_ = cupsGetDests2(http, &dests_);
        return count_;
    }
    // Before a fetch, or after one that found nothing, the count is 0 and the span is empty.
    [[nodiscard]] std::span<const cups_dest_t> all() const {
        return {dests_, static_cast<std::size_t>(count_)};
    }

  private:
    int count_ = 0;
    cups_dest_t* dests_ = nullptr;
};

// The refusing call, with the scheduler's status text when it gave one.
RawJobOutcome refused(std::string call) {
    // Has to run before another libcups request replaces the last error. When the recorded status
    // is no error the words stay empty, and the caller has only the name of the call to show.
    const ipp_status_t status = cupsLastError();
    std::string words = status > IPP_STATUS_OK_EVENTS_COMPLETE ? cupsLastErrorString() : "";
    return {RawJobOutcome::Outcome::refused, std::move(call), 0, std::move(words)};
}

// Sends the job to the queue at `address` on `http` and reads the scheduler's
// answer; a request that was started is always finished, so the connection
// is left clean.
RawJobOutcome send_job(http_t* http, const QueueAddress& address, std::string_view title,
                       std::span<const std::uint8_t> bytes, Clock::time_point start,
                       std::chrono::milliseconds bound) {
    const std::string job_name(title);
    // Owned here, because cupsSendRequest leaves the request to its caller, unlike cupsDoRequest.
    const IppPtr request(ippNewRequest(IPP_OP_PRINT_JOB));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 address.uri.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 job_name.c_str());
    // The raw format has the scheduler pass the bytes on unconverted, which printer commands
    // inside the document depend on.
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 CUPS_FORMAT_RAW);

    // The announced length covers the IPP message and the document together: 200 bytes of IPP and
    // a ticket of 1,000 make 1,200. With fewer bytes sent than announced, the scheduler would wait
    // for the rest.
    const http_status_t sent = cupsSendRequest(http, request.get(), address.resource.c_str(),
                                               ippLength(request.get()) + bytes.size());
    // CONTINUE is the scheduler's word to go on with the document; after any other status the
    // bytes are not sent.
    if (sent != HTTP_STATUS_CONTINUE) {
        // An OK this early already carries an IPP answer, and reading it records the status that
        // refused() reports. Any other status leaves only a body to discard.
        if (sent == HTTP_STATUS_OK) {
            const IppPtr ignored(cupsGetResponse(http, address.resource.c_str()));
        } else {
            httpFlush(http);
        }
        return refused("cupsSendRequest");
    }
    // The result is kept rather than acted on at once, since the answer has to be read first to
    // finish the request.
    const bool data_sent = cupsWriteRequestData(http, reinterpret_cast<const char*>(bytes.data()),
                                                bytes.size()) == HTTP_STATUS_CONTINUE;
    const IppPtr answer(cupsGetResponse(http, address.resource.c_str()));
    if (!data_sent) {
        return refused("cupsWriteRequestData");
    }
    // No answer by about the end of the bound is a timeout and counts as unreachable; an answer
    // missing sooner than that is reported as a refusal.
    if (!answer && Clock::now() - start >= bound - std::chrono::milliseconds(50)) {
        return {RawJobOutcome::Outcome::unreachable, no_answer_reason(start, bound), 0, {}};
    }
    if (!answer || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return refused("cupsGetResponse");
    }
    // Says that the scheduler accepted the job, not that paper came out. An answer without a
    // job-id gives the id 0.
    return {RawJobOutcome::Outcome::printed,
            {},
            ippGetInteger(ippFindAttribute(answer.get(), "job-id", IPP_TAG_INTEGER), 0),
            {}};
}

// The attributes a queue's state is read from.
constexpr std::array<const char*, 5> kStateAttributes{"printer-name", "printer-state",
                                                      "printer-state-reasons",
                                                      "printer-is-accepting-jobs", "device-uri"};

// Attributes missing from the answer leave their fields at the defaults. The outcome is not
// touched here; queue_state() sets it only on its failure paths.
QueueState read_queue_state(ipp_t* answer) {
    QueueState state;
    if (ipp_attribute_t* name = ippFindAttribute(answer, "printer-name", IPP_TAG_NAME)) {
        state.name = ippGetString(name, 0, nullptr);
    }
    if (ipp_attribute_t* value = ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM)) {
        state.printer_state = ippGetInteger(value, 0);
    }
    if (ipp_attribute_t* reasons =
            ippFindAttribute(answer, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(reasons); ++i) {
            state.state_reasons.emplace_back(ippGetString(reasons, i, nullptr));
        }
    }
    if (ipp_attribute_t* accepting =
            ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
        state.accepting_jobs = ippGetBoolean(accepting, 0) != 0;
    }
    if (ipp_attribute_t* device = ippFindAttribute(answer, "device-uri", IPP_TAG_URI)) {
        state.device_uri = ippGetString(device, 0, nullptr);
    }
    return state;
}

// The attributes each unfinished job is read from: the printer's up-time,
// given with every job, dates its creation on the scheduler's own clock.
constexpr std::array<const char*, 5> kJobAttributes{"job-id", "job-state", "job-name",
                                                    "time-at-creation", "job-printer-up-time"};

// Cuts the flat attribute list of the answer into jobs. Values are gathered in `job` until a
// nameless separator, or the end of the list, closes it through finish().
std::vector<UnfinishedJob> read_jobs(ipp_t* answer) {
    std::vector<UnfinishedJob> jobs;
    UnfinishedJob job;
    int created = 0;
    int up_time = 0;
    bool in_job = false;
    // Stores the gathered job only if it had an id, then resets everything, so that no value of
    // one job carries over to the next.
    const auto finish = [&] {
        if (in_job && job.id > 0) {
            // Created at 1,000 with an up-time of 1,012 makes an age of 12 s. A job that came
            // without its up-time would give a negative age and is set to 0.
            job.age = std::chrono::seconds(std::max(0, up_time - created));
            jobs.push_back(job);
        }
        job = {};
        created = 0;
        up_time = 0;
        in_job = false;
    };
    for (ipp_attribute_t* attribute = ippFirstAttribute(answer); attribute != nullptr;
         attribute = ippNextAttribute(answer)) {
        const char* name = ippGetName(attribute);
        if (name == nullptr) {
            finish();  // the separator between two jobs' groups
            continue;
        }
        // Attributes of other groups, such as the answer's charset and language, belong to no job
        // and must not open one.
        if (ippGetGroupTag(attribute) != IPP_TAG_JOB) {
            continue;
        }
        in_job = true;
        const std::string_view key(name);
        if (key == "job-id") {
            job.id = ippGetInteger(attribute, 0);
        } else if (key == "job-state") {
            job.state = ippGetInteger(attribute, 0);
        } else if (key == "job-name") {
            // A title that cannot be read becomes an empty name, since a std::string must not be
            // built from a null pointer.
            const char* title = ippGetString(attribute, 0, nullptr);
            job.name = title != nullptr ? title : "";
        } else if (key == "time-at-creation") {
            created = ippGetInteger(attribute, 0);
        } else if (key == "job-printer-up-time") {
            up_time = ippGetInteger(attribute, 0);
        }
    }
    // No separator follows the last job, so it is closed here.
    finish();
    return jobs;
}

}  // namespace

QueueListing LibcupsScheduler::list_queues() {
    QueueListing listing;
    // Bounded by the object's own answer_bound_; the other requests get their bound from the
    // caller.
    const Result<SchedulerConnection> http = connect_to_scheduler(answer_bound_);
    if (!http) {
        listing.outcome = QueueListing::Outcome::unreachable;
        listing.reason = http.error();
        return listing;
    }
    Dests dests;
    // A count of 0 is a failure only with an error status other than not-found, which is how a
    // scheduler without queues answers; that one yields an empty listing.
    if (dests.fetch(http.value().get()) == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
        cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        listing.outcome = QueueListing::Outcome::refused;
        listing.reason = cupsLastErrorString();
        return listing;
    }
    for (const cups_dest_t& dest : dests.all()) {
        // Instances (lpoptions) are settings of a queue, not printers.
        if (dest.instance != nullptr) {
            continue;
        }
        listing.queues.push_back({dest.name, dest.is_default != 0});
    }
    return listing;
}

// Looks the queue up before sending, on the same connection, so that an unknown queue is told
// apart from a refused job: the print system answers only the first with lp.
RawJobOutcome LibcupsScheduler::print_raw_job(std::string_view queue, std::string_view title,
                                              std::span<const std::uint8_t> bytes,
                                              std::chrono::milliseconds bound) {
    // Taken before connecting, so that the time the connection needs counts towards the bound when
    // a timeout is judged.
    const auto start = Clock::now();
    const Result<SchedulerConnection> http = connect_to_scheduler(bound);
    if (!http) {
        return {RawJobOutcome::Outcome::unreachable, http.error(), 0, {}};
    }
    // An instance ("queue/instance") is no queue of its own: lp, the
    // fallback, knows instances.
    const std::string name(queue);
    if (name.empty() || name.find('/') != std::string::npos) {
        return {RawJobOutcome::Outcome::no_queue, "The printer or class does not exist.", 0, {}};
    }
    bool answered = false;
    const Result<QueueAddress> address = find_queue(http.value().get(), name, answered);
    // Tested before the address itself, which has failed in this case too and would pass for a
    // missing queue.
    if (!answered) {
        return {RawJobOutcome::Outcome::unreachable, no_answer_reason(start, bound), 0, {}};
    }
    if (!address) {
        return {RawJobOutcome::Outcome::no_queue, address.error(), 0, {}};
    }
    return send_job(http.value().get(), address.value(), title, bytes, start, bound);
}

QueueState LibcupsScheduler::queue_state(const std::optional<std::string>& queue,
                                         std::chrono::milliseconds bound) {
    const auto start = Clock::now();
    QueueState state;
    const Result<SchedulerConnection> http = connect_to_scheduler(bound);
    if (!http) {
        state.outcome = QueueState::Outcome::unreachable;
        state.reason = http.error();
        return state;
    }
    // An instance's state is its queue's.
    const std::string name = queue ? queue->substr(0, queue->find('/')) : std::string();
    // A name given as "" or as "/80mm" leaves nothing before the slash, and its address would
    // point at no queue.
    if (queue && name.empty()) {
        state.outcome = QueueState::Outcome::no_queue;
        state.reason = "The printer or class does not exist.";
        return state;
    }
    // The request for the default destination takes no printer-uri: the scheduler picks the queue
    // and names it in its answer.
    ipp_t* request = ippNewRequest(queue ? IPP_OP_GET_PRINTER_ATTRIBUTES : IPP_OP_CUPS_GET_DEFAULT);
    if (queue) {
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     queue_uri(name).c_str());
    }
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(kStateAttributes.size()), nullptr, kStateAttributes.data());
    const IppPtr answer(cupsDoRequest(http.value().get(), request, "/"));  // takes `request`
    if (!answer) {
        state.outcome = QueueState::Outcome::unreachable;
        state.reason = no_answer_reason(start, bound);
        return state;
    }
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        // The same error status means an unknown queue when one was named and a missing default
        // when none was.
        state.outcome = queue ? QueueState::Outcome::no_queue : QueueState::Outcome::no_default;
        state.reason = cupsLastErrorString();
        return state;
    }
    QueueState found = read_queue_state(answer.get());
    // Callers use the name to list the queue's jobs, so a named queue falls back to the name that
    // was asked for.
    if (found.name.empty() && queue) {
        found.name = name;
    }
    return found;
}

JobLookup LibcupsScheduler::job_state(int job_id, std::chrono::milliseconds bound) {
    const Result<SchedulerConnection> http = connect_to_scheduler(bound);
    if (!http) {
        return {JobLookup::Outcome::no_answer, 0};
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job_id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "job-state");
    const IppPtr answer(cupsDoRequest(http.value().get(), request, "/"));  // takes `request`
    if (!answer) {
        return {JobLookup::Outcome::no_answer, 0};
    }
    ipp_attribute_t* state = ippFindAttribute(answer.get(), "job-state", IPP_TAG_ENUM);
    // Only not-found says that the scheduler does not know the job. Any other error, or an answer
    // without a job-state, tells nothing about the job and counts as no answer.
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE || state == nullptr) {
        return {cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? JobLookup::Outcome::unknown
                                                              : JobLookup::Outcome::no_answer,
                0};
    }
    return {JobLookup::Outcome::found, ippGetInteger(state, 0)};
}

// No value means that the jobs could not be read, an empty list that there are none; callers must
// keep the two apart.
std::optional<std::vector<UnfinishedJob>> LibcupsScheduler::unfinished_jobs(
    const std::string& queue, std::chrono::milliseconds bound) {
    const Result<SchedulerConnection> http = connect_to_scheduler(bound);
    if (!http) {
        return std::nullopt;
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    // Jobs belong to the queue, so the instance part is cut off: "Recibo/80mm" asks for the jobs
    // of "Recibo".
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 queue_uri(queue.substr(0, queue.find('/'))).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    // As my-jobs is not asked for, the scheduler lists the jobs of all users, not just this one's.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                 "not-completed");
    // These have to be asked for by name: by default a job listing brings little more than each
    // job's number and address.
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(kJobAttributes.size()), nullptr, kJobAttributes.data());
    const IppPtr answer(cupsDoRequest(http.value().get(), request, "/"));  // takes `request`
    if (!answer || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return std::nullopt;
    }
    return read_jobs(answer.get());
}

// True only when the scheduler confirmed the cancel. False covers a failed connection, no answer
// and a refusal, such as for a job that has already ended.
bool LibcupsScheduler::cancel_job(int job_id, std::chrono::milliseconds bound) {
    const Result<SchedulerConnection> http = connect_to_scheduler(bound);
    if (!http) {
        return false;
    }
    ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job_id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    // CUPS by default lets a job's owner cancel it; send_job() submits under the same cupsUser(),
    // so the two names match.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    const IppPtr answer(cupsDoRequest(http.value().get(), request, "/"));  // takes `request`
    return answer && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

}  // namespace turnora::platform
