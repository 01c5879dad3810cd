// Where workers hand back the tests they ran, and the engine's thread picks them up.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runner/outcome.h"
#include "runner/run_report.h"
#include "runner/source_position.h"

namespace golden {

// The failure report that ended a body. Its message is text of its own, or a span of the test's
// captured output: the report of a failed comparison of whole outputs stays there alone.
struct BodyFailure {
    std::string text;
    std::optional<std::pair<std::size_t, std::size_t>> span_in_output;
    // None for a failure the runner reported at the case's own position.
    std::optional<SourcePosition> position;
    std::string lead = {};  // CaseFailure::lead

    // The message, or its start as TestFailure gives a long one; the text it returns stays in
    // `storage`, and the message's size in `size`.
    std::string_view message(const CapturedText& output, std::string& storage, std::size_t& size) const {
        if (!span_in_output) {
            size = text.size();
            return text;
        }
        const std::size_t offset = std::min(span_in_output->first, output.size());
        size = std::min(span_in_output->second, output.size() - offset);
        storage = output.text_start(offset, size, kFailureMessageStart);
        return storage;
    }
};

// What a worker hands back when its test has ended. The entry itself stays with the engine,
// found again by run id.
struct TestCompletion {
    std::size_t run_id = 0;
    TestOutcome outcome;
    std::optional<Duration> elapsed;
    Duration measured{0};
    CapturedOutput captured = make_captured_output({});
    std::optional<BodyFailure> failure;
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
