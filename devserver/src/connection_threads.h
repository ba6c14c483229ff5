#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace turnora::devserver {

// Serves each accepted connection on a thread of its own, so that a client
// that is slow to send its request (or keeps an idle connection open) holds
// up only itself. Threads start as connections arrive, up to `most_threads`;
// past that, connections wait for the next free thread. A thread without work
// waits `linger` for the next connection, then ends.
class ConnectionThreads final : public httplib::TaskQueue {
  public:
    explicit ConnectionThreads(std::size_t most_threads,
                               std::chrono::milliseconds linger = std::chrono::seconds(2));
    ~ConnectionThreads() override;
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;
    ConnectionThreads(ConnectionThreads&&) = delete;
    ConnectionThreads& operator=(ConnectionThreads&&) = delete;

    // cpp-httplib's queue answers whether it took the connection in newer
    // releases (Debian 13's) and nothing in older ones (Debian 12's); this one
    // always takes it.
    using EnqueueResult =
        decltype(std::declval<httplib::TaskQueue&>().enqueue(std::function<void()>{}));
    EnqueueResult enqueue(std::function<void()> job) override;
    // Runs the connections already queued, then joins every thread.
    void shutdown() override;

  private:
    using Threads = std::list<std::thread>;
    void add(std::function<void()> job);
    void work(Threads::iterator self);

    const std::size_t most_threads_;
    const std::chrono::milliseconds linger_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    Threads threads_;                    // running, idle or not
    std::vector<std::thread> finished_;  // ended on their own, still to be joined
    std::size_t idle_ = 0;
    bool shutting_down_ = false;
};

}  // namespace turnora::devserver
