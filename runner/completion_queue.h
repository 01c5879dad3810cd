// Where workers hand back the tests they ran, and the engine's thread picks them up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "runner/outcome.h"

namespace golden {

// What a worker hands back when its test has ended. The entry itself stays with the engine,
// found again by run id.
struct TestCompletion {
    std::size_t run_id = 0;
    TestOutcome outcome;
    std::optional<Duration> elapsed;
    Duration measured{0};
    std::string captured;
};

// Many workers put, the engine's thread alone takes. Shared with the workers through a
// shared_ptr, so that workers left running after a fail-fast stop or an output error can still
// deliver into it after the engine has gone.
class CompletionQueue {
public:
    using Clock = std::chrono::steady_clock;

    void put(TestCompletion completion) {
        {
            std::lock_guard lock(mutex_);
            completions_.push_back(std::move(completion));
        }
        arrived_.notify_one();
    }

    TestCompletion take() {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [this] { return !completions_.empty(); });
        return pop_front();
    }

    // Nothing when `deadline` passes first.
    std::optional<TestCompletion> take_until(Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_until(lock, deadline, [this] { return !completions_.empty(); })) {
            return std::nullopt;
        }
        return pop_front();
    }

private:
    TestCompletion pop_front() {
        TestCompletion completion = std::move(completions_.front());
        completions_.pop_front();
        return completion;
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<TestCompletion> completions_;
};

}  // namespace golden
