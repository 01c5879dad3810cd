#include "runner/engine.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

#include "platform/backtrace.h"
#include "platform/live_resources.h"
#include "platform/termination.h"
#include "platform/thread.h"
#include "runner/capture.h"
#include "runner/completion_queue.h"
#include "runner/failure_report.h"
#include "runner/selection.h"
#include "runner/summary.h"
#include "runner/threads.h"

namespace golden {

namespace {

using Clock = CompletionQueue::Clock;

struct BodyEnd {
    std::optional<FailurePayload> payload;
    // Present when the failure report was already written (fail_case does that itself).
    std::optional<BodyFailure> reported;
};

// Runs the body and catches whatever it throws, so a failing test never ends its worker abnormally.
// `captured` is the buffer the body's output goes to, where a failure report may have left its
// message.
BodyEnd run_body(const TestEntry& entry, const CaptureBuffer& captured) {
    try {
        if (std::optional<std::string> message = entry.body()) {
            return {TextPayload{std::move(*message)}, std::nullopt};
        }
        return {};
    } catch (const CaseFailure& failure) {
        // Only an expected failure text is matched against the message, and the message of a failed
        // comparison of whole outputs can be hundreds of megabytes: it is read back only for that,
        // and otherwise kept as its place in the captured output.
        const bool text_matched = entry.expected_failure.kind == ExpectedFailure::Kind::yes_with_message;
        BodyFailure reported{.text = {},
                             .span_in_output = failure.span_in(captured),
                             .position = failure.position(),
                             .lead = failure.lead()};
        if (!reported.span_in_output) {
            reported.text = failure.message();
        }
        return {TextPayload{text_matched ? failure.message() : std::string()}, std::move(reported)};
    } catch (const std::string& text) {
        return {TextPayload{text}, std::nullopt};
    } catch (const char* text) {
        return {TextPayload{text != nullptr ? text : ""}, std::nullopt};
    } catch (const std::exception& error) {
        return {TextPayload{error.what()}, std::nullopt};
    } catch (...) {
        return {NonTextPayload{platform::current_exception_type_name()}, std::nullopt};
    }
}

// A failure that did not come through fail_case has printed nothing yet; its report, placed at the
// entry's own position, makes the test's output explain the failure.
BodyFailure report_uncaught_failure(const TestEntry& entry, const FailurePayload& payload) {
    std::string message;
    if (const auto* text = std::get_if<TextPayload>(&payload)) {
        message = text->text;
    } else {
        message = "a value of type " + std::get<NonTextPayload>(payload).type_name + " was thrown";
    }
    write_failure_report(message, declared_at(entry));
    return {.text = std::move(message), .span_in_output = std::nullopt, .position = std::nullopt};
}

// A request to end the process (a signal sent to it) may come while a case ends; the case's tool
// may even end because of it. The run then reports nothing more and the process ends by the
// request, not by a verdict.
void hold_if_terminating() {
    if (platform::termination_requested()) {
        platform::LiveResourceRegister::hold_until_process_ends();
    }
}

// What a worker needs of the run; copied into each worker so that it owns everything it touches.
struct WorkerSettings {
    bool capture = true;
    std::optional<TimeLimits> time_limits;
};

TestCompletion run_worker_steps(std::size_t run_id, const TestEntry& entry, const WorkerSettings& settings) {
    auto buffer = std::make_shared<CaptureBuffer>();
    if (settings.capture) {
        set_capture_target(buffer);
    }
    const Clock::time_point started = Clock::now();

    BodyEnd end = run_body(entry, *buffer);
    std::optional<BodyFailure> failure = std::move(end.reported);
    if (end.payload && !failure) {
        failure = report_uncaught_failure(entry, *end.payload);
    }

    const auto measured = std::chrono::duration_cast<Duration>(Clock::now() - started);
    // The console reports show a time only when time limits are on; the results file always has one.
    std::optional<Duration> elapsed;
    if (settings.time_limits) {
        elapsed = measured;
    }
    if (settings.capture) {
        set_capture_target(nullptr);
    }
    TestOutcome outcome = classify_outcome(entry, end.payload, settings.time_limits, elapsed);
    return {run_id, std::move(outcome), elapsed, measured, share_captured_output(buffer->take()), std::move(failure)};
}

struct DeadlineNotice {
    std::size_t run_id;
    Clock::time_point deadline;
};

// One run from run_started to run_finished. Owns the engine-side state; only the completion
// queue is shared with the workers.
class RunExecution {
public:
    RunExecution(const RunOptions& options, RunReport& report, RunSummary& summary, const EngineSettings& settings,
                 std::vector<TestEntry> selected)
        : options_(options),
          report_(report),
          summary_(summary),
          settings_(settings),
          selected_(std::move(selected)),
          worker_settings_{!options.no_capture, options.time_limits} {}

    // Runs the tests in the order of run ids given; stops early on fail-fast or an output error.
    // Workers still running then go on by themselves, and the process must end around them.
    platform::Status run(const std::vector<std::size_t>& order, std::size_t workers) {
        if (workers <= 1) {
            return run_sequential(order);
        }
        std::deque<std::size_t> waiting(order.begin(), order.end());
        platform::Status ran = run_concurrent(waiting, workers);
        if (std::any_of(running_.begin(), running_.end(), [](const auto& test) { return test.second.has_value(); })) {
            platform::note_threads_left_running();
        }
        return ran;
    }

private:
    // On the engine's thread: ignored tests complete at once; otherwise a named worker thread, or
    // the engine's own thread when the system has no thread to spare right now.
    std::optional<platform::Thread> start_test(std::size_t run_id) {
        const TestEntry& entry = selected_[run_id];
        if ((options_.bench && !options_.run_tests) || entry.ignore) {
            queue_->put({run_id, TestOutcome::ignored(), std::nullopt, Duration::zero(), make_captured_output({}), {}});
            return std::nullopt;
        }
        auto thread = start_thread(entry.name, [run_id, entry, settings = worker_settings_, queue = queue_] {
            queue->put(run_worker_steps(run_id, entry, settings));
        });
        if (thread.ok()) {
            return std::move(thread).value();
        }
        if (thread.error().kind() != platform::ErrorKind::WouldBlock) {
            fatal_stop("failed to spawn thread to run test: " + thread.error().message());
        }
        queue_->put(run_worker_steps(run_id, entry, worker_settings_));
        return std::nullopt;
    }

    // Waits for the test's worker thread, if it had one; true when the thread ended abnormally.
    static bool ended_abnormally(std::optional<platform::Thread>& worker) { return worker && !worker->join(); }

    // Reports and counts the result of a test whose worker has ended. Sets `stop` when fail-fast
    // applies.
    platform::Status take_completion(TestCompletion completion, bool worker_ended_abnormally, bool& stop) {
        hold_if_terminating();
        if (worker_ended_abnormally && completion.outcome.kind == TestOutcome::Kind::Ok) {
            completion.outcome = TestOutcome::failed_with_message("panicked after reporting success");
        }
        stop = options_.fail_fast && completion.outcome.is_failure();
        const TestEntry& entry = selected_[completion.run_id];
        std::optional<TestFailure> failure;
        std::string message_start;
        if (completion.failure) {
            std::size_t message_size = 0;
            const std::string_view message =
                completion.failure->message(*completion.captured, message_start, message_size);
            failure = TestFailure{message, completion.failure->position.value_or(declared_at(entry)),
                                  message_size - message.size(), completion.failure->lead};
        }
        const TestFinished finished{.entry = entry,
                                    .outcome = completion.outcome,
                                    .elapsed = completion.elapsed,
                                    .measured = completion.measured,
                                    .captured = std::move(completion.captured),
                                    .failure = failure};
        GOLDEN_TRY(report_.test_finished(finished));
        summary_.count_result(completion.outcome);
        return {};
    }

    // One test at a time, start and finish strictly alternating; no long-running notices.
    platform::Status run_sequential(const std::vector<std::size_t>& order) {
        for (const std::size_t run_id : order) {
            GOLDEN_TRY(report_.test_started({selected_[run_id]}));
            std::optional<platform::Thread> worker = start_test(run_id);
            // With one test in flight its thread ends after delivering: waiting for the thread
            // first makes the completion already there, one wake-up instead of two.
            const bool abnormal = ended_abnormally(worker);
            bool stop = false;
            GOLDEN_TRY(take_completion(queue_->take(), abnormal, stop));
            if (stop) {
                break;
            }
        }
        return {};
    }

    // Up to `workers` tests in flight; each result is reported as soon as its test ends.
    platform::Status run_concurrent(std::deque<std::size_t>& waiting, std::size_t workers) {
        while (!waiting.empty() || !running_.empty()) {
            while (running_.size() < workers && !waiting.empty()) {
                const std::size_t run_id = waiting.front();
                waiting.pop_front();
                const Clock::time_point deadline = Clock::now() + settings_.long_running_interval;
                GOLDEN_TRY(report_.test_started({selected_[run_id]}));
                running_.emplace(run_id, start_test(run_id));
                deadlines_.push_back({run_id, deadline});
            }
            auto completion = next_completion();
            if (!completion.ok()) {
                return completion.error();
            }
            auto running = running_.extract(completion.value().run_id);
            forget_deadlines_of_taken_tests();
            const bool abnormal = ended_abnormally(running.mapped());
            bool stop = false;
            GOLDEN_TRY(take_completion(std::move(completion).value(), abnormal, stop));
            if (stop) {
                break;
            }
        }
        return {};
    }

    // A taken test can get no notice any more. Dropping its deadline from the front keeps the queue
    // as short as the tests in flight (and those taken behind one still running), instead of
    // holding every test started within one interval, and spares the engine a wake-up at each of
    // those deadlines.
    void forget_deadlines_of_taken_tests() {
        while (!deadlines_.empty() && !running_.contains(deadlines_.front().run_id)) {
            deadlines_.pop_front();
        }
    }

    // Waits for the next completion, with a time limit only while a long-running notice is due,
    // and issues the notices that fell due, in start order, after every wake.
    platform::Result<TestCompletion> next_completion() {
        while (true) {
            std::optional<TestCompletion> completion =
                deadlines_.empty() ? queue_->take() : queue_->take_until(deadlines_.front().deadline);
            const Clock::time_point now = Clock::now();
            while (!deadlines_.empty() && deadlines_.front().deadline <= now) {
                const std::size_t run_id = deadlines_.front().run_id;
                deadlines_.pop_front();
                if (running_.contains(run_id)) {
                    GOLDEN_TRY(report_.test_long_running({selected_[run_id]}));
                }
            }
            if (completion) {
                return std::move(*completion);
            }
        }
    }

    const RunOptions& options_;
    RunReport& report_;
    RunSummary& summary_;
    const EngineSettings& settings_;
    // Indexed by run id.
    const std::vector<TestEntry> selected_;
    const WorkerSettings worker_settings_;
    std::shared_ptr<CompletionQueue> queue_ = std::make_shared<CompletionQueue>();
    // Tests started and not yet taken; a worker without a handle ran on the engine's thread or was
    // never started. Handles left here when the run stops early are detached by their destructors.
    std::unordered_map<std::size_t, std::optional<platform::Thread>> running_;
    std::deque<DeadlineNotice> deadlines_;
};

// The run ids in the order the tests start: selection order, or the shuffled order for a seed.
std::vector<std::size_t> start_order(const std::vector<TestEntry>& selected, std::optional<std::uint64_t> seed) {
    if (!seed) {
        std::vector<std::size_t> order(selected.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        return order;
    }
    std::vector<std::string_view> names;
    names.reserve(selected.size());
    for (const TestEntry& entry : selected) {
        names.push_back(entry.name);
    }
    return shuffle_order(*seed, names);
}

}  // namespace

platform::Result<RunSummary> execute_run_with_report(const RunOptions& options, const std::vector<TestEntry>& entries,
                                                     RunReport& report, std::size_t workers,
                                                     const EngineSettings& settings) {
    RunSummary summary;
    const Clock::time_point run_start = Clock::now();

    std::vector<TestEntry> selected = select_cases(options, entries);
    if (settings.shard) {
        selected = keep_shard(std::move(selected), *settings.shard);
    }
    summary.filtered_out = entries.size() - selected.size();
    const std::optional<std::uint64_t> seed = choose_shuffle_seed(options);
    summary.total = selected.size();
    const std::vector<std::size_t> order = start_order(selected, seed);
    std::vector<const TestEntry*> planned;
    planned.reserve(order.size());
    for (const std::size_t run_id : order) {
        planned.push_back(&selected[run_id]);
    }
    GOLDEN_TRY(report.run_started({summary.total, seed, planned, settings.properties}));

    RunExecution execution(options, report, summary, settings, std::move(selected));
    GOLDEN_TRY(execution.run(order, workers));
    if (settings.after_last_test) {
        settings.after_last_test();
    }
    summary.run_time = std::chrono::duration_cast<Duration>(Clock::now() - run_start);
    hold_if_terminating();
    GOLDEN_TRY(report.run_finished({summary}));
    return summary;
}

}  // namespace golden
