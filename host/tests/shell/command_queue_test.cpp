/*
 * Checks that submitted calls run one at a time on the queue's thread while their answers run on
 * the test's thread, and what stopping does to a call under way, to waiting calls and to an idle
 * thread. The fake main loop joins the two sides: its poster stores answer tasks from the queue's
 * thread, and the test later waits for a number of them and runs them itself. The poster holds a
 * plain pointer to the loop, so the loop has to outlive any thread that may still post.
 */
#include "shell/command_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace turnora::shell {
namespace {

// Stands in for the window's main loop: collects what is posted and runs it
// when the test says so, on the test's thread.
class FakeMainLoop {
  public:
    MainThreadPoster poster() {
        return [this](std::function<void()> task) {
            {
                const std::lock_guard lock(mutex_);
                tasks_.push_back(std::move(task));
            }
            posted_.notify_all();
        };
    }

    // Waits until `count` tasks were posted in all, then runs the new ones.
    void run_until(std::size_t count) {
        // Tasks are taken out under the lock but run after it is released, so a task that posts
        // another one does not block on the same mutex.
        std::vector<std::function<void()>> ready;
        {
            std::unique_lock lock(mutex_);
            // `count` is a total since the loop was made, not a number of new tasks: after 20 have
            // run, waiting for one more means asking for 21.
            posted_.wait(lock, [&] { return tasks_.size() + run_ >= count; });
            ready.swap(tasks_);
            run_ += ready.size();
        }
        for (auto& task : ready) {
            task();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<std::function<void()>> tasks_;
    std::size_t run_ = 0;
};

TEST(CommandQueue, RunsCallsOneAtATimeInArrivalOrderAndAnswersOnTheMainLoop) {
    FakeMainLoop main_loop;
    const auto main_thread = std::this_thread::get_id();
    std::atomic<int> running{0};
    std::atomic<int> most_at_once{0};
    std::vector<int> started;  // written by the command thread only
    std::vector<std::string> answers;
    std::vector<bool> answered_on_main;
    {
        CommandQueue queue(main_loop.poster());
        for (int i = 0; i < 20; ++i) {
            queue.submit(
                [&, i] {
                    // Raised on entry and lowered before returning, so two calls that overlap
                    // would bring it to 2.
                    const int now = ++running;
                    most_at_once = std::max(most_at_once.load(), now);
                    started.push_back(i);
                    // Pauses of 0, 1 and 2 ms in turn would let calls finish out of order if they
                    // ran side by side.
                    std::this_thread::sleep_for(std::chrono::milliseconds(i % 3));
                    --running;
                    // Calls 4, 9, 14 and 19 fail, which shows that a failure keeps its place among
                    // the answers and does not stop the queue.
                    if (i % 5 == 4) {
                        return Result<Json>::fail("call " + std::to_string(i) + " failed");
                    }
                    return Result<Json>::ok(Json(i));
                },
                [&](const Result<Json>& outcome) {
                    answered_on_main.push_back(std::this_thread::get_id() == main_thread);
                    answers.push_back(outcome.is_ok() ? outcome.value().dump() : outcome.error());
                });
        }
        // Has to come before the queue goes out of scope, because stopping drops calls that have
        // not started.
        main_loop.run_until(20);
    }
    std::vector<int> in_order(20);
    for (int i = 0; i < 20; ++i) {
        in_order[static_cast<std::size_t>(i)] = i;
    }
    EXPECT_EQ(started, in_order);
    EXPECT_EQ(most_at_once.load(), 1);
    ASSERT_EQ(answers.size(), 20U);
    EXPECT_EQ(answers[0], "0");
    EXPECT_EQ(answers[4], "call 4 failed");
    EXPECT_EQ(answers[19], "call 19 failed");
    EXPECT_EQ(answered_on_main, std::vector<bool>(20, true));
}

TEST(CommandQueue, TurnsAThrowingCallIntoAFailureText) {
    FakeMainLoop main_loop;
    std::string answer;
    CommandQueue queue(main_loop.poster());
    // The exception is thrown on the queue's thread, where letting it escape would end the whole
    // process. It must arrive as an ordinary failure that carries its text.
    queue.submit([]() -> Result<Json> { throw std::runtime_error("boom"); },
                 [&](const Result<Json>& outcome) { answer = outcome.error(); });
    main_loop.run_until(1);
    EXPECT_EQ(answer, "internal error: boom");
}

TEST(CommandQueue, StopDoesNotWaitForACallUnderWayAndDropsTheRest) {
    FakeMainLoop main_loop;
    std::promise<void> started;
    std::promise<void> release;
    // Captured by value below, so the blocked call keeps its own hold on the state it waits for.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> later_call_ran{false};
    {
        CommandQueue queue(main_loop.poster());
        queue.submit(
            [&started, released] {
                started.set_value();
                released.wait();  // a printer that does not answer
                return Result<Json>::ok(Json(nullptr));
            },
            [](const Result<Json>&) {});
        queue.submit(
            [&] {
                later_call_ran = true;
                return Result<Json>::ok(Json(nullptr));
            },
            [](const Result<Json>&) {});
        // Makes sure the first call is really running; a stop that came earlier could drop it and
        // give another result.
        started.get_future().wait();
        // The call is released only after this block, so a stop that waited for it would hang
        // here.
        EXPECT_EQ(queue.stop(), CommandQueue::Stopped::left_running);
        queue.submit([&] { return Result<Json>::ok(Json(nullptr)); }, [](const Result<Json>&) {});
    }
    // Comes after the queue is destroyed, so the destructor too had to finish without waiting for
    // the call.
    release.set_value();
    main_loop.run_until(1);  // the call under way still answers, into the void
    EXPECT_FALSE(later_call_ran.load());
}

TEST(CommandQueue, StopJoinsAnIdleThread) {
    FakeMainLoop main_loop;
    CommandQueue queue(main_loop.poster());
    EXPECT_EQ(queue.stop(), CommandQueue::Stopped::joined);
    // Stopping again is allowed and gives the same answer.
    EXPECT_EQ(queue.stop(), CommandQueue::Stopped::joined);
}

}  // namespace
}  // namespace turnora::shell
