#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/log.h"
#include "platform/job_ledger.h"
#include "platform/linux/cups_scheduler.h"

namespace turnora::platform {

// Follows the jobs the kiosk sent to CUPS on a thread of its own, so that no
// command waits for it: each job is looked at now and then (each look bounded
// by `look_bound`) until it ends; an end without printing is logged and shows
// in the printer's reasons until a later job prints. Safe to call from any
// thread. Stops its thread when destroyed.
class CupsJobFollower {
  public:
    CupsJobFollower(std::shared_ptr<CupsScheduler> scheduler, LogSink log,
                    JobLedger::Limits limits = {},
                    std::chrono::milliseconds look_bound = std::chrono::milliseconds(2'000));
    CupsJobFollower(const CupsJobFollower&) = delete;
    CupsJobFollower& operator=(const CupsJobFollower&) = delete;
    ~CupsJobFollower();

    void follow(int job_id, std::string printer);
    // job-aborted, job-canceled, job-stopped, as they stand now.
    std::vector<std::string> reasons(std::string_view printer);

  private:
    void run();

    std::shared_ptr<CupsScheduler> scheduler_;
    LogSink log_;
    std::chrono::milliseconds look_bound_;
    std::mutex mutex_;
    std::condition_variable wake_;
    JobLedger ledger_;
    bool stopping_ = false;
    std::thread thread_;  // last: started once everything it uses is ready
};

}  // namespace turnora::platform
