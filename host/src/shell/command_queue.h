#pragma once

#include <functional>
#include <memory>

#include "common/json.h"
#include "common/result.h"

namespace turnora::shell {

// Hands a function to the thread that owns the window, to run there later.
// Must be safe to call from any thread.
using MainThreadPoster = std::function<void(std::function<void()>)>;

// One command thread: calls run one at a time, in the order they were
// submitted, and each answer is handed back through the poster, so the thread
// that owns the window only ever waits for nothing.
class CommandQueue {
  public:
    using Work = std::function<Result<Json>()>;
    using Deliver = std::function<void(Result<Json>)>;

    explicit CommandQueue(MainThreadPoster poster);
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;
    // Same as stop().
    ~CommandQueue();

    // Queues `work`; its outcome is given to `deliver` on the poster's thread.
    // After stop(), calls are dropped without an answer.
    void submit(Work work, Deliver deliver);

    enum class Stopped {
        joined,        // the thread was idle and has ended
        left_running,  // a call was under way; the thread ends after it, unwaited
    };
    // Drops calls not yet started. Never waits for a call under way (a slow
    // printer must not hold up the process's exit). Idempotent.
    Stopped stop();

  private:
    struct State;
    std::shared_ptr<State> state_;
    Stopped stopped_ = Stopped::joined;
    bool stop_requested_ = false;
};

}  // namespace turnora::shell
