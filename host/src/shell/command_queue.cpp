/*
 * Runs submitted calls on one worker thread and hands each outcome to the poster. The worker and
 * the queue's owner meet in a shared State, whose mutex guards the waiting calls and both flags,
 * and whose condition variable wakes the worker for a new call or for the end. stop() empties the
 * queue, then joins an idle worker or detaches a busy one.
 */
#include "shell/command_queue.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace turnora::shell {

struct CommandQueue::State {
    struct Call {
        Work work;
        Deliver deliver;
    };

    explicit State(MainThreadPoster p) : poster(std::move(p)) {}

    MainThreadPoster poster;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Call> calls;
    bool stopping = false;
    // True from the taking of a call until the poster has returned, so stop() can tell whether a
    // join would wait on slow work.
    bool busy = false;
    std::thread thread;
};

namespace {

Result<Json> run_guarded(const CommandQueue::Work& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        return Result<Json>::fail(std::string("internal error: ") + e.what());
    } catch (...) {
        return Result<Json>::fail("internal error");
    }
}

}  // namespace

CommandQueue::CommandQueue(MainThreadPoster poster)
    : state_(std::make_shared<State>(std::move(poster))) {
    // The thread holds the state itself, so it may outlive this object.
    state_->thread = std::thread([state = state_] {
        std::unique_lock lock(state->mutex);
        while (true) {
            state->wake.wait(lock, [&] { return state->stopping || !state->calls.empty(); });
            if (state->stopping) {
                return;
            }
            State::Call call = std::move(state->calls.front());
            state->calls.pop_front();
            state->busy = true;
            // The work and the poster run unlocked, or submit() and stop() would block for as long
            // as a call takes.
            lock.unlock();

            // std::function needs a copyable callable; through the shared pointer, copies of the
            // posted function refer to one outcome, which deliver moves out.
            auto outcome = std::make_shared<Result<Json>>(run_guarded(call.work));
            state->poster(
                [deliver = std::move(call.deliver), outcome] { deliver(std::move(*outcome)); });

            lock.lock();
            state->busy = false;
        }
    });
}

CommandQueue::~CommandQueue() {
    stop();
}

void CommandQueue::submit(Work work, Deliver deliver) {
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->stopping) {
            return;
        }
        state_->calls.push_back({std::move(work), std::move(deliver)});
    }
    state_->wake.notify_one();
}

CommandQueue::Stopped CommandQueue::stop() {
    if (stop_requested_) {
        return stopped_;
    }
    stop_requested_ = true;
    bool busy = false;
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->calls.clear();
        busy = state_->busy;
    }
    state_->wake.notify_one();
    // `stopping` was set under the same lock, so no further call can start and an idle worker ends
    // promptly when joined.
    if (busy) {
        state_->thread.detach();
        stopped_ = Stopped::left_running;
    } else {
        state_->thread.join();
        stopped_ = Stopped::joined;
    }
    return stopped_;
}

}  // namespace turnora::shell
