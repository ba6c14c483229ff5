/*
 * Runs queued jobs on threads that start on demand and end after an idle spell. add queues a job
 * and may start a thread, work takes jobs in order, and shutdown lets the queue drain before
 * joining. A thread that ends by itself moves its handle from threads_ to finished_, where a later
 * add or shutdown picks it up; mutex_ guards this state.
 */
#include "connection_threads.h"

#include <type_traits>
#include <utility>

namespace turnora::devserver {

ConnectionThreads::ConnectionThreads(std::size_t most_threads, std::chrono::milliseconds linger)
    : most_threads_(most_threads), linger_(linger) {}

ConnectionThreads::~ConnectionThreads() {
    shutdown();
}

namespace {

// The return type is void or bool depending on the library's release, so the branch is chosen at
// compile time.
template <typename Result>
Result taken() {
    if constexpr (std::is_void_v<Result>) {
        return;
    } else {
        return true;
    }
}

}  // namespace

ConnectionThreads::EnqueueResult ConnectionThreads::enqueue(std::function<void()> job) {
    add(std::move(job));
    return taken<EnqueueResult>();
}

void ConnectionThreads::add(std::function<void()> job) {
    std::vector<std::thread> ended;
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // A thread that moved itself here has let go of the lock for good, so
        // joining it below cannot wait on this one.
        ended.swap(finished_);
        // A woken thread counts as idle until it holds the lock again, so idle_ is compared with
        // the whole queue: one idle thread and two queued jobs give 1 < 2 and start another
        // thread.
        if (idle_ < jobs_.size() && threads_.size() < most_threads_) {
            // List iterators stay valid while other threads come and go, so a thread can later
            // erase its own slot.
            const auto slot = threads_.emplace(threads_.end());
            *slot = std::thread([this, slot] { work(slot); });
        }
    }
    wake_.notify_one();
    for (std::thread& thread : ended) {
        thread.join();
    }
}

void ConnectionThreads::shutdown() {
    std::vector<std::thread> all;
    {
        const std::lock_guard lock(mutex_);
        shutting_down_ = true;
        all.swap(finished_);
        for (std::thread& thread : threads_) {
            all.push_back(std::move(thread));
        }
        threads_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : all) {
        thread.join();
    }
}

void ConnectionThreads::work(Threads::iterator self) {
    std::unique_lock lock(mutex_);
    while (true) {
        ++idle_;
        const bool woken =
            wake_.wait_for(lock, linger_, [this] { return !jobs_.empty() || shutting_down_; });
        --idle_;
        // Jobs are looked at before the shutdown flag, so work already queued still runs.
        if (jobs_.empty()) {
            if (shutting_down_) {
                return;  // shutdown() holds this thread's handle and joins it
            }
            if (!woken) {
                finished_.push_back(std::move(*self));
                threads_.erase(self);
                return;
            }
            continue;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace turnora::devserver
