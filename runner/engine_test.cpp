/*
 * Drives complete engine runs over made-up entries and compares the events, outcomes, captured
 * output and counts with exact expectations. The entries go through run() to the engine together
 * with a report that stores each event as a line of text. Control also flows back: a hook in the
 * report opens gates that test bodies wait on, which forces one order of completion without
 * relying on timing. Bodies that can outlast their run share their gates and counters by
 * shared_ptr, and the tests using them open the gate only after the run has returned, then wait
 * for the bodies to end. The output capture and the termination report are installed once, before
 * the first test.
 */
#include "runner/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/temp_dir.h"
#include "platform/termination.h"
#include "runner/capture.h"
#include "runner/captured_text.h"
#include "runner/checks.h"
#include "runner/failure_report.h"
#include "runner/termination_report.h"
#include "runner/threads.h"

namespace golden {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class CaptureEnvironment : public ::testing::Environment {
public:
    // googletest calls this once before the first test, so each run below finds both installed.
    void SetUp() override {
        install_output_capture();
        install_termination_report();
    }
};
// Registration has to come before the tests are run, so it happens in the initializer of a
// namespace-scope constant. googletest takes ownership of the environment and deletes it; nothing
// reads the pointer, hence the attribute.
[[maybe_unused]] ::testing::Environment* const kCaptureEnvironment =
    ::testing::AddGlobalTestEnvironment(new CaptureEnvironment);

constexpr const char* kSourceFile = "runner/engine_cases.cpp";

// A one-shot signal between a test body, the recording report and the test itself. Shared through
// a shared_ptr because bodies may outlive the run (fail-fast and output errors leave them running).
class Gate {
public:
    // The flag is set under the mutex so that a waiter cannot miss it between testing the
    // predicate and going to sleep. It is never reset: opening twice does no harm, and a wait()
    // that comes after open() returns at once.
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // Has no time limit, so a gate that is never opened hangs its test instead of failing it. The
    // predicate covers spurious wakeups.
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Counts bodies that have ended, so a test can wait for workers it left running.
class EndCounter {
public:
    // Bodies call this just before they return, so a count reached means that the bodies are past
    // their gate, not that their threads have ended.
    void ended() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    // Returns once at least `count` bodies have ended, at once if they already have. Like
    // Gate::wait it blocks without limit.
    void wait_for(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// An empty optional is a body's success; a string in its place would be a failure message.
std::optional<std::string> pass() { return std::nullopt; }

// Gives each entry the start position 10:4, which the tests expect for failures that no check
// reported. The end column follows from the name: "quick" has five characters and ends at column
// 9.
TestEntry make_entry(std::string name, TestBody body = pass) {
    TestEntry entry;
    entry.name = std::move(name);
    entry.source_file = kSourceFile;
    entry.start_line = 10;
    entry.start_col = 4;
    entry.end_line = 10;
    entry.end_col = 4 + entry.name.size();
    entry.body = std::move(body);
    return entry;
}

// Turns an outcome into the last part of a "finished" line. Plain Failed and FailedWithMessage
// differ here: only the second adds its message, so a test can tell whether the engine attached an
// explanation of its own.
std::string outcome_word(const TestOutcome& outcome) {
    switch (outcome.kind) {
        case TestOutcome::Kind::Ok:
            return "ok";
        case TestOutcome::Kind::Failed:
            return "failed";
        case TestOutcome::Kind::FailedWithMessage:
            return "failed: " + outcome.message;
        case TestOutcome::Kind::Ignored:
            return "ignored";
        case TestOutcome::Kind::TimeLimitExceeded:
            return "time limit exceeded";
    }
    // Reached only by a kind outside the listed cases. With no default label in the switch,
    // compilers can warn when an enumerator is added and not handled.
    return "?";
}

// The countable part of a summary, with equality and printing so that one EXPECT_EQ compares and
// shows all five numbers. The run time is left out because it differs from run to run; run()
// compares it separately.
struct Counts {
    std::size_t total = 0, filtered_out = 0, passed = 0, failed = 0, ignored = 0;
    friend bool operator==(const Counts&, const Counts&) = default;
};

// The fields are filled by position, so this order has to match the declaration order in Counts.
// Swapping two would still compile, as all have the same type.
Counts counts_of(const RunSummary& summary) {
    return {summary.total, summary.filtered_out, summary.passed, summary.failed, summary.ignored};
}

void PrintTo(const Counts& c, std::ostream* out) {
    *out << "{total " << c.total << ", filtered_out " << c.filtered_out << ", passed " << c.passed << ", failed "
         << c.failed << ", ignored " << c.ignored << "}";
}

// Records the run's events as text; can fail one chosen event with an output error.
class RecordingReport final : public RunReport {
public:
    // The recorded fields have no lock. The tests read them only after run() has returned, and
    // code that must react during the run goes through on_event instead.
    std::vector<std::string> events;
    std::map<std::string, std::string> captured;
    // "{message} at {file}:{line}:{column}", for a test whose body failed.
    std::map<std::string, std::string> failures;
    // The bytes of a long message after the start the event gave.
    std::map<std::string, std::size_t> left_out;
    // Two times per test: `elapsed` is empty unless the options set time limits, while `measured`
    // is a plain duration, zero for an ignored test.
    std::map<std::string, std::optional<Duration>> elapsed;
    std::map<std::string, Duration> measured;
    std::optional<Counts> final_counts;
    std::optional<Duration> final_run_time;
    // The exact event text to fail on, such as "finished b ok". While it is unset it compares
    // unequal to every event, so nothing fails.
    std::optional<std::string> fail_at;
    // Called from inside the report, once the event is stored. A hook that opens a gate therefore
    // releases a body only after the event it depends on is on record.
    std::function<void(const std::string& event)> on_event;

    platform::Status listing_started(const ListingStarted&) override { return record("listing_started"); }
    platform::Status test_listed(const TestListed& event) override { return record("listed " + event.entry.name); }
    platform::Status listing_finished(const ListingFinished&) override { return record("listing_finished"); }
    platform::Status run_started(const RunStarted& event) override {
        // Gives "run_started 9 seed 1" for a shuffled run of nine tests and "run_started 9"
        // without a seed.
        return record("run_started " + std::to_string(event.test_count) +
                      (event.shuffle_seed ? " seed " + std::to_string(*event.shuffle_seed) : ""));
    }
    platform::Status test_started(const TestStarted& event) override { return record("started " + event.entry.name); }
    platform::Status test_long_running(const TestLongRunning& event) override {
        return record("long " + event.entry.name);
    }
    platform::Status test_finished(const TestFinished& event) override {
        // Read for every finished event, ignored tests included, so the engine has to supply the
        // captured text even where it is empty.
        captured[event.entry.name] = event.captured->text();
        // The maps get an entry only when the event carries a failure; a name absent from them is
        // how a test sees that none was given.
        if (event.failure) {
            const SourcePosition& at = event.failure->position;
            failures[event.entry.name] = std::string(event.failure->message) + " at " + std::string(at.file) + ":" +
                                         std::to_string(at.line) + ":" + std::to_string(at.column);
            left_out[event.entry.name] = event.failure->left_out;
        }
        elapsed[event.entry.name] = event.elapsed;
        measured[event.entry.name] = event.measured;
        return record("finished " + event.entry.name + " " + outcome_word(event.outcome));
    }
    platform::Status run_finished(const RunFinished& event) override {
        // Stored before record() can return an error, so the counts can be checked even when the
        // closing event is the one chosen to fail.
        final_counts = counts_of(event.summary);
        final_run_time = event.summary.run_time;
        return record("run_finished");
    }

private:
    // The order matters: the event is stored, then the hook runs, then the error is returned. An
    // event that fails is thus still the last line in `events`, which is how the output error
    // tests show where the run stopped.
    platform::Status record(std::string event) {
        events.push_back(event);
        if (on_event) {
            on_event(event);
        }
        if (fail_at == event) {
            return platform::IoError::from_kind(platform::ErrorKind::BrokenPipe);
        }
        return {};
    }
};

// Every run the engine completes hands its caller the summary the report got with the run's end.
platform::Result<RunSummary> run(RecordingReport& report, const std::vector<TestEntry>& entries, std::size_t workers,
                                 const RunOptions& options = {}, EngineSettings settings = {}) {
    // A failed run has no summary, so the comparison applies to successful runs only. An optional
    // that is still empty equals no value, so a successful run without a run_finished event fails
    // here too.
    platform::Result<RunSummary> summary = execute_run_with_report(options, entries, report, workers, settings);
    if (summary.ok()) {
        EXPECT_EQ(counts_of(*summary), report.final_counts);
        EXPECT_EQ(summary->run_time, report.final_run_time);
    }
    return summary;
}

// Fails through a check at 20:5, which differs from the entry's 10:4, so an expected text shows
// which of the two positions was used. The lambda has no return statement because fail_case does
// not come back to its caller.
TestBody fail_with(std::string message) {
    return [message]() -> std::optional<std::string> { fail_case(message, SourcePosition{kSourceFile, 20, 5}); };
}

// Fails by the other route, returning a message, which carries no position of its own.
TestBody returns_message(std::string message) {
    return [message]() -> std::optional<std::string> { return message; };
}

// ---- event order -------------------------------------------------------------------------

TEST(EngineSequential, StartAndFinishAlternateInListOrderWithoutLongRunningNotices) {
    // One worker and a notice interval of 10ms: the body that sleeps 60ms outlasts it six times
    // over, yet the expected list has no "long" line. The exact list also shows that no test
    // starts before the one ahead of it has finished.
    RecordingReport report;
    EngineSettings settings{10ms};
    const std::vector<TestEntry> entries{
        make_entry("a_passes"),
        make_entry("b_sleeps",
                   [] {
                       std::this_thread::sleep_for(60ms);
                       return pass();
                   }),
        make_entry("c_fails", fail_with("check failed")),
        make_entry("d_returns_message", returns_message("returned failure")),
    };
    auto summary = run(report, entries, 1, {}, settings);

    ASSERT_TRUE(summary.ok());
    EXPECT_FALSE(summary->verdict());
    EXPECT_THAT(report.events,
                ElementsAre("run_started 4", "started a_passes", "finished a_passes ok", "started b_sleeps",
                            "finished b_sleeps ok", "started c_fails", "finished c_fails failed",
                            "started d_returns_message", "finished d_returns_message failed", "run_finished"));
    // Two bodies pass and two fail, one through a check and one by its returned message; both ways
    // count as failed.
    EXPECT_EQ(report.final_counts, (Counts{4, 0, 2, 2, 0}));
}

// Each body blocks until the report has announced the result of the test named in `after`, so
// the completion order is forced: c, then b, then a.
TEST(EngineConcurrent, StartsUpToTheWorkerCountAndReportsInCompletionOrder) {
    RecordingReport report;
    auto b_may_end = std::make_shared<Gate>();
    auto a_may_end = std::make_shared<Gate>();
    // The hook forms a chain: c waits for nothing, its finish lets b end, and b's finish lets a
    // end. If the engine held back a result until the earlier entries were done, the chain would
    // never move and the run would hang.
    report.on_event = [&](const std::string& event) {
        if (event == "finished c ok") {
            b_may_end->open();
        }
        if (event == "finished b ok") {
            a_may_end->open();
        }
    };
    const std::vector<TestEntry> entries{
        make_entry("a",
                   [a_may_end] {
                       a_may_end->wait();
                       return pass();
                   }),
        make_entry("b",
                   [b_may_end] {
                       b_may_end->wait();
                       return pass();
                   }),
        make_entry("c"),
    };
    // Eight workers for three entries, so the worker count does not limit the starts and all three
    // come before the first finish.
    auto summary = run(report, entries, 8);

    ASSERT_TRUE(summary.ok());
    EXPECT_TRUE(summary->verdict());
    EXPECT_THAT(report.events, ElementsAre("run_started 3", "started a", "started b", "started c", "finished c ok",
                                           "finished b ok", "finished a ok", "run_finished"));
    EXPECT_EQ(report.final_counts, (Counts{3, 0, 3, 0, 0}));
}

TEST(EngineConcurrent, AFinishedTestMakesRoomForExactlyOneMore) {
    RecordingReport report;
    auto first_may_end = std::make_shared<Gate>();
    // With two workers, `first` holds one place until `third` has finished, so the place for
    // `third` can come only from the end of `second`. That fixes the order: "started third" has to
    // follow "finished second ok".
    report.on_event = [&](const std::string& event) {
        if (event == "finished third ok") {
            first_may_end->open();
        }
    };
    const std::vector<TestEntry> entries{
        make_entry("first",
                   [first_may_end] {
                       first_may_end->wait();
                       return pass();
                   }),
        make_entry("second"),
        make_entry("third"),
    };
    auto summary = run(report, entries, 2);

    ASSERT_TRUE(summary.ok());
    EXPECT_THAT(report.events, ElementsAre("run_started 3", "started first", "started second", "finished second ok",
                                           "started third", "finished third ok", "finished first ok", "run_finished"));
}

TEST(EngineConcurrent, ALongTestGetsExactlyOneNoticeAndAQuickOneNone) {
    RecordingReport report;
    auto noticed = std::make_shared<Gate>();
    auto quick_finished = std::make_shared<Gate>();
    // The slow body waits for both its own notice and the end of the quick test, so both events
    // are on record before it finishes, in whichever order they came.
    report.on_event = [&](const std::string& event) {
        if (event == "long slow") {
            noticed->open();
        }
        if (event == "finished quick ok") {
            quick_finished->open();
        }
    };
    const std::vector<TestEntry> entries{
        make_entry("slow",
                   [noticed, quick_finished] {
                       noticed->wait();
                       quick_finished->wait();
                       // Several more intervals: still only the one notice.
                       std::this_thread::sleep_for(250ms);
                       // The sleep before this covers five intervals of 50ms. A repeated notice
                       // would add a line to the events and break the match on exactly seven.
                       return pass();
                   }),
        make_entry("quick"),
    };
    auto summary = run(report, entries, 4, {}, EngineSettings{50ms});

    ASSERT_TRUE(summary.ok());
    // On a loaded (or instrumented) machine the quick test may take longer than the interval, so
    // its end and the notice can come in either order.
    EXPECT_THAT(report.events, ElementsAre("run_started 2", "started slow", "started quick", ::testing::_, ::testing::_,
                                           "finished slow ok", "run_finished"));
    // The two wildcards accept anything, so these checks supply what they leave open: with only
    // two places free, one must be the quick finish and the other the single notice.
    EXPECT_THAT(report.events, ::testing::Contains("finished quick ok"));
    EXPECT_THAT(report.events, ::testing::Contains("long slow"));
}

TEST(EngineRun, ZeroSelectedTestsStartAndFinishTheRunWithAPassingVerdict) {
    RecordingReport report;
    RunOptions options;
    // The filter matches neither entry, so both count as filtered out and the total is 0. The
    // total counts selected tests, not the entries handed in.
    options.filters = {"matches_nothing"};
    auto summary = run(report, {make_entry("a"), make_entry("b")}, 4, options);

    ASSERT_TRUE(summary.ok());
    EXPECT_TRUE(summary->verdict());
    EXPECT_THAT(report.events, ElementsAre("run_started 0", "run_finished"));
    EXPECT_EQ(report.final_counts, (Counts{0, 2, 0, 0, 0}));
}

TEST(EngineRun, ShuffleSeedReordersTheStartsAndIsReported) {
    RecordingReport report;
    RunOptions options;
    // The expected order below is written out in full, so it pins the sequence that seed 1
    // produces: a change to the shuffling shows here even if it still gives a valid permutation.
    options.shuffle_seed = 1;
    std::vector<TestEntry> entries;
    for (const char* name : {"golden_cleanup_session_empty", "golden_deliver", "golden_deliver_no_target",
                             "golden_list_empty", "golden_session_resume_empty", "golden_setup", "golden_stop_all",
                             "golden_stop_nonexistent", "golden_unknown_cmd"}) {
        entries.push_back(make_entry(name));
    }
    // One worker makes the order of the starts the shuffled order itself.
    auto summary = run(report, entries, 1, options);

    ASSERT_TRUE(summary.ok());
    std::vector<std::string> starts;
    for (const std::string& event : report.events) {
        // "run_started 9 seed 1" does not begin with "started " and is skipped. The prefix has
        // eight characters, so substr(8) leaves the bare name.
        if (event.starts_with("started ")) {
            starts.push_back(event.substr(8));
        }
    }
    EXPECT_EQ(report.events.front(), "run_started 9 seed 1");
    EXPECT_THAT(starts, ElementsAre("golden_setup", "golden_session_resume_empty", "golden_stop_all",
                                    "golden_list_empty", "golden_deliver", "golden_cleanup_session_empty",
                                    "golden_unknown_cmd", "golden_stop_nonexistent", "golden_deliver_no_target"));
}

// ---- outcomes ----------------------------------------------------------------------------

TEST(EngineOutcomes, BodiesEndingEveryWayAreClassified) {
    // Takes the entry by value and hands back the changed copy, so an expectation can be added
    // inside the initializer list.
    auto expecting = [](TestEntry entry, ExpectedFailure expected) {
        entry.expected_failure = std::move(expected);
        return entry;
    };
    // Covers each pairing of how a body ends with what was expected. "the boom happened" passes
    // because it contains "boom", and a returned message is matched the same way as a checked one.
    // A thrown int has no text to search, so it fails where text is expected, with an explanation
    // naming its type. A body that passes against an expectation fails too, and its explanation
    // gives the entry's position.
    const std::vector<TestEntry> entries{
        expecting(make_entry("expected_any", fail_with("boom")), ExpectedFailure::any()),
        expecting(make_entry("expected_text", fail_with("the boom happened")), ExpectedFailure::containing("boom")),
        expecting(make_entry("expected_text_returned", returns_message("boom")), ExpectedFailure::containing("boom")),
        expecting(make_entry("expected_but_passed"), ExpectedFailure::any()),
        make_entry("throws_exception", []() -> std::optional<std::string> { throw std::runtime_error("bad"); }),
        make_entry("throws_int", []() -> std::optional<std::string> { throw 7; }),
        expecting(make_entry("expected_text_got_int", []() -> std::optional<std::string> { throw 7; }),
                  ExpectedFailure::containing("boom")),
    };
    RecordingReport report;
    // A single worker keeps start and finish lines paired, so the whole list can be compared in
    // order.
    auto summary = run(report, entries, 1);

    ASSERT_TRUE(summary.ok());
    EXPECT_THAT(report.events,
                ElementsAre("run_started 7", "started expected_any", "finished expected_any ok",
                            "started expected_text", "finished expected_text ok", "started expected_text_returned",
                            "finished expected_text_returned ok", "started expected_but_passed",
                            "finished expected_but_passed failed: test did not panic as expected at "
                            "runner/engine_cases.cpp:10:4",
                            "started throws_exception", "finished throws_exception failed", "started throws_int",
                            "finished throws_int failed", "started expected_text_got_int",
                            "finished expected_text_got_int failed: expected panic with string value,\n"
                            " found non-string value: `int`\n     expected substring: \"boom\"",
                            "run_finished"));
}

// The event carries the failure as the report said it, whichever way the body failed: the message
// and the failing check's position, or the entry's own for a failure that no check reported.
TEST(EngineOutcomes, FinishedEventsCarryTheStructuredFailure) {
    // Long enough to show that a message of 100,000 characters on a single line reaches the event
    // uncut.
    const std::string large_message(100'000, 'x');
    auto expecting_any = [](TestEntry entry) {
        entry.expected_failure = ExpectedFailure::any();
        return entry;
    };
    const std::vector<TestEntry> entries{
        make_entry("check_failed", fail_with("left and right differ\nsecond line")),
        make_entry("large_message",
                   [large_message]() -> std::optional<std::string> {
                       // Output written ahead of the failure goes to the capture and must not turn
                       // up in the event's message, which is compared whole below.
                       std::cout << "before the report\n";
                       fail_case(text_source(large_message), SourcePosition{kSourceFile, 30, 9});
                   }),
        make_entry("returns_message", returns_message("went wrong")),
        make_entry("throws_int", []() -> std::optional<std::string> { throw 7; }),
        expecting_any(make_entry("expected_failure", fail_with("as expected"))),
        make_entry("passes"),
    };
    RecordingReport report;
    ASSERT_TRUE(run(report, entries, 2).ok());

    // The position tells the source of each failure: 20:5 and 30:9 come from the failing checks,
    // 10:4 from the entry where the body returned a message or threw. An expected failure still
    // carries its message although the test counts as passed.
    EXPECT_EQ(report.failures["check_failed"], "left and right differ\nsecond line at runner/engine_cases.cpp:20:5");
    EXPECT_EQ(report.failures["large_message"], large_message + " at runner/engine_cases.cpp:30:9");
    EXPECT_EQ(report.failures["returns_message"], "went wrong at runner/engine_cases.cpp:10:4");
    EXPECT_EQ(report.failures["throws_int"], "a value of type int was thrown at runner/engine_cases.cpp:10:4");
    EXPECT_EQ(report.failures["expected_failure"], "as expected at runner/engine_cases.cpp:20:5");
    // Uses contains() because operator[] would insert an empty entry for the missing name.
    EXPECT_FALSE(report.failures.contains("passes"));
}

// A failed comparison of long byte strings: the captured output holds its whole report, and the
// event gives the message's start, first line whole, and how many bytes follow it.
TEST(EngineOutcomes, ALongByteListIsCapturedWholeAndItsMessageGivenByItsStart) {
    // The bytes are reported as decimal values: 'I' is 73, and "OK" is 79 and 75. The 100,000
    // equal bytes make the expected list easy to build.
    const auto left = std::make_shared<const std::string>(100'000, 'I');
    const auto right = std::make_shared<const std::string>("OK");
    const std::vector<TestEntry> entries{make_entry("long_lists", [left, right]() -> std::optional<std::string> {
        fail_equal_bytes(left, right, std::nullopt, SourcePosition{kSourceFile, 40, 5});
    })};
    RecordingReport report;
    ASSERT_TRUE(run(report, entries, 1).ok());

    // The first element has no comma before it, so the loop starts at 1 and adds 99,999 pieces of
    // four characters. With the opening "[73" the list has 399,999 characters, and the whole
    // message 400,058.
    std::string list = "[73";
    for (int index = 1; index < 100'000; ++index) {
        list += ", 73";
    }
    const std::string message = "assertion `left == right` failed\n  left: " + list + "]\n right: [79, 75]";
    const std::string where = " at runner/engine_cases.cpp:40:5";
    const std::string& given = report.failures["long_lists"];
    // Has to be an assertion that stops the test: if the text were shorter than the position
    // suffix, the subtraction on the next line would wrap around.
    ASSERT_TRUE(given.ends_with(where));
    const std::string start = given.substr(0, given.size() - where.size());
    // The exact cut is left open. The start must reach at least kFailureMessageStart, be a true
    // prefix of the message, and together with left_out account for every byte: a start of n bytes
    // leaves 400,058 - n.
    EXPECT_GE(start.size(), kFailureMessageStart);
    EXPECT_EQ(start, message.substr(0, start.size()));
    EXPECT_EQ(report.left_out["long_lists"], message.size() - start.size()) << start.size() << " " << message.size();
    EXPECT_NE(report.captured["long_lists"].find("panicked at runner/engine_cases.cpp:40:5:\n" + message + "\n"),
              std::string::npos);
}

// Failures that did not come through fail_case get their report written by the runner, so the
// captured output explains them.
TEST(EngineOutcomes, FailuresOutsideFailCaseLeaveAReportAtTheEntryPosition) {
    const std::vector<TestEntry> entries{
        make_entry("throws_exception", []() -> std::optional<std::string> { throw std::runtime_error("bad thing"); }),
        make_entry("throws_int", []() -> std::optional<std::string> { throw 7; }),
        make_entry("returns_message", returns_message("went wrong")),
        make_entry("throws_string", []() -> std::optional<std::string> { throw std::string("text thrown"); }),
    };
    RecordingReport report;
    ASSERT_TRUE(run(report, entries, 1).ok());

    // Checks the report in two parts around the parenthesis after the thread name, whose content
    // is not pinned. The position has to be the entry's 10:4, as none of these bodies went through
    // a check.
    auto expect_report = [&](const std::string& name, const std::string& message) {
        const std::string& bytes = report.captured[name];
        EXPECT_THAT(bytes, StartsWith("\nthread '" + name + "' (")) << name;
        EXPECT_THAT(bytes, HasSubstr(") panicked at runner/engine_cases.cpp:10:4:\n" + message + "\n")) << name;
    };
    expect_report("throws_exception", "bad thing");
    expect_report("throws_int", "a value of type int was thrown");
    expect_report("returns_message", "went wrong");
    expect_report("throws_string", "text thrown");
}

TEST(EngineOutcomes, IgnoredAndBenchModeTestsFinishAsIgnoredWithoutRunning) {
    // One counter serves both runs. It stands at 1 after the first, where only "runs" was
    // executed, and must still be 1 after the bench run.
    auto ran = std::make_shared<std::atomic<int>>(0);
    golden::TestBody counting = [ran] {
        ++*ran;
        return pass();
    };
    TestEntry ignored = make_entry("ignored", counting);
    ignored.ignore = true;

    RecordingReport normal;
    ASSERT_TRUE(run(normal, {ignored, make_entry("runs", counting)}, 2).ok());
    EXPECT_EQ(*ran, 1);
    // The ignored test is part of the total of 2 but counts neither as passed nor as failed.
    EXPECT_EQ(normal.final_counts, (Counts{2, 0, 1, 0, 1}));
    EXPECT_EQ(normal.captured["ignored"], "");
    EXPECT_EQ(normal.elapsed["ignored"], std::nullopt);

    RunOptions bench;
    // With bench on and run_tests off, both entries are still started and finished in the report,
    // but as ignored, and the verdict passes because nothing failed.
    bench.bench = true;
    bench.run_tests = false;
    RecordingReport bench_report;
    auto summary = run(bench_report, {make_entry("a", counting), make_entry("b", counting)}, 1, bench);
    ASSERT_TRUE(summary.ok());
    EXPECT_TRUE(summary->verdict());
    EXPECT_EQ(*ran, 1);
    EXPECT_THAT(bench_report.events, ElementsAre("run_started 2", "started a", "finished a ignored", "started b",
                                                 "finished b ignored", "run_finished"));
}

// The results file needs every test's time, with or without time limits; ignored tests took none.
TEST(EngineOutcomes, EveryTestThatRanIsMeasuredForTheResultsFile) {
    // sleep_for blocks for at least the given time, so 20ms is a firm lower bound; no upper bound
    // is checked, since a busy machine can stretch it.
    const auto sleeps = [] {
        std::this_thread::sleep_for(20ms);
        return pass();
    };
    TestEntry ignored = make_entry("ignored");
    ignored.ignore = true;
    RecordingReport untimed;
    ASSERT_TRUE(run(untimed, {make_entry("sleeps", sleeps), ignored}, 2).ok());
    // No time limits are set, so `elapsed` stays empty even though the same test has a measured
    // time.
    EXPECT_EQ(untimed.elapsed["sleeps"], std::nullopt);
    EXPECT_GE(untimed.measured["sleeps"], 20ms);
    EXPECT_EQ(untimed.measured["ignored"], 0ns);
}

TEST(EngineOutcomes, TimesAreMeasuredOnlyWithTimeLimitsAndCanFailATest) {
    RecordingReport untimed;
    ASSERT_TRUE(run(untimed, {make_entry("a")}, 1).ok());
    EXPECT_EQ(untimed.elapsed["a"], std::nullopt);

    RunOptions options;
    options.time_limits = TimeLimits{};
    options.time_limits->fail_on_excess = true;
    // Limits of zero are reached by a body that does nothing, so the outcome does not depend on
    // the machine's speed. Together with fail_on_excess this turns a passing body into a failed
    // run.
    options.time_limits->unit_limits = {0ms, 0ms};
    RecordingReport timed;
    auto summary = run(timed, {make_entry("a")}, 1, options);
    ASSERT_TRUE(summary.ok());
    EXPECT_FALSE(summary->verdict());
    ASSERT_TRUE(timed.elapsed["a"].has_value());
    EXPECT_GE(*timed.elapsed["a"], 0ns);
    // With one worker and one test the events are the run's start, the test's start and the test's
    // finish, so index 2 is the finish.
    EXPECT_EQ(timed.events[2], "finished a time limit exceeded");
}

// ---- capture -----------------------------------------------------------------------------

TestBody prints_from_itself_and_a_thread() {
    return []() -> std::optional<std::string> {
        std::cout << "from the body\n";
        // The helper is started through start_thread, and its output is expected in the capture of
        // the test that started it. Joining before the write to standard error fixes the order of
        // the three lines.
        auto helper = start_thread("helper", [] { std::cout << "from a thread it started\n"; });
        if (helper.ok()) {
            helper.value().join();
        }
        std::cerr << "to standard error\n";
        fail_case("the check failed", SourcePosition{kSourceFile, 30, 9});
    };
}

TEST(EngineCapture, OutputOfTheBodyAndItsThreadsAndTheReportAreCapturedInOrder) {
    RecordingReport report;
    ASSERT_TRUE(run(report, {make_entry("prints", prints_from_itself_and_a_thread())}, 2).ok());

    const std::string& bytes = report.captured["prints"];
    // The empty line before "thread" is the newline that opens each failure report, not output of
    // the body.
    EXPECT_THAT(bytes, StartsWith("from the body\nfrom a thread it started\nto standard error\n\nthread 'prints' ("));
    EXPECT_THAT(bytes, HasSubstr(") panicked at runner/engine_cases.cpp:30:9:\nthe check failed\n"));
}

TEST(EngineCapture, NoCaptureLeavesTheCapturedBytesEmpty) {
    RunOptions options;
    // With capture off the text goes to the console, and the finished event still carries a
    // captured text, an empty one.
    options.no_capture = true;
    RecordingReport report;
    ASSERT_TRUE(run(report,
                    {make_entry("prints",
                                [] {
                                    std::cout << "visible on the console\n";
                                    return pass();
                                })},
                    1, options)
                    .ok());
    EXPECT_EQ(report.captured["prints"], "");
}

TEST(EngineCapture, EachTestRunsOnAThreadNamedAfterIt) {
    // Written by the worker thread and read only after the run has returned with the test
    // finished, so the plain string needs no lock.
    auto seen = std::make_shared<std::string>();
    RecordingReport report;
    ASSERT_TRUE(run(report,
                    {make_entry("named_worker",
                                [seen] {
                                    *seen = platform::current_thread_name();
                                    return pass();
                                })},
                    1)
                    .ok());
    EXPECT_EQ(*seen, "named_worker");
}

// ---- stopping early ----------------------------------------------------------------------

TEST(EngineFailFast, ConcurrentStopLeavesRunningWorkersDetachedAndCountsOnlyTheFailure) {
    RunOptions options;
    options.fail_fast = true;
    // The gate opens only after run() has returned, so the return itself shows that the engine did
    // not wait for the three blocked bodies; waiting would hang the test.
    auto release = std::make_shared<Gate>();
    auto ended = std::make_shared<EndCounter>();
    // Starts as true and is cleared by the fifth body, so a true value at the end means that body
    // never ran.
    auto never_ran = std::make_shared<std::atomic<bool>>(true);
    golden::TestBody blocks = [release, ended] {
        release->wait();
        ended->ended();
        return pass();
    };
    const std::vector<TestEntry> entries{
        make_entry("a_fails", fail_with("first failure")),
        make_entry("b_blocks", blocks),
        make_entry("c_blocks", blocks),
        make_entry("d_blocks", blocks),
        make_entry("e_waits",
                   [never_ran] {
                       *never_ran = false;
                       return pass();
                   }),
    };
    RecordingReport report;
    // The order of these three steps is needed: the run must return with the bodies still blocked,
    // then the gate releases them, and the wait keeps them from running on into later tests.
    auto summary = run(report, entries, 4, options);
    release->open();
    ended->wait_for(3);

    ASSERT_TRUE(summary.ok());
    EXPECT_FALSE(summary->verdict());
    EXPECT_THAT(report.events, ElementsAre("run_started 5", "started a_fails", "started b_blocks", "started c_blocks",
                                           "started d_blocks", "finished a_fails failed", "run_finished"));
    // The total stays at the five selected tests although only one has a result. The three
    // abandoned tests and the one never started appear in no other count, so the counts need not
    // add up to the total.
    EXPECT_EQ(report.final_counts, (Counts{5, 0, 0, 1, 0}));
    EXPECT_TRUE(*never_ran);
    // The process that ran this must end without its exit handlers.
    EXPECT_TRUE(platform::threads_were_left_running());
}

TEST(EngineFailFast, SequentialStopStartsNothingAfterTheFailure) {
    RunOptions options;
    options.fail_fast = true;
    RecordingReport report;
    // The failure of `b` is the last result: `c` gets no start event, and the run still closes
    // with run_finished, so a fail-fast stop gives a summary.
    auto summary = run(report, {make_entry("a"), make_entry("b", returns_message("no")), make_entry("c")}, 1, options);

    ASSERT_TRUE(summary.ok());
    EXPECT_THAT(report.events, ElementsAre("run_started 3", "started a", "finished a ok", "started b",
                                           "finished b failed", "run_finished"));
    EXPECT_EQ(report.final_counts, (Counts{3, 0, 1, 1, 0}));
}

TEST(EngineOutputError, AReportErrorEndsTheRunAtOnce) {
    RecordingReport report;
    // The failing event is stored before the error is returned, so it ends the list. Neither a
    // start of `c` nor a run_finished follows: after an output error the report gets no further
    // events, unlike after a fail-fast stop.
    report.fail_at = "finished b ok";
    auto summary = run(report, {make_entry("a"), make_entry("b"), make_entry("c")}, 1);

    ASSERT_FALSE(summary.ok());
    EXPECT_EQ(summary.error().kind(), platform::ErrorKind::BrokenPipe);
    EXPECT_THAT(report.events,
                ElementsAre("run_started 3", "started a", "finished a ok", "started b", "finished b ok"));
}

// A run whose closing lines were not written has no summary to give: the error is the run's.
TEST(EngineOutputError, AReportErrorAtTheRunsEndIsTheRunsOutcome) {
    RecordingReport report;
    // Both tests have their results by then, so the counts reached the report, yet the caller gets
    // the error in place of the summary.
    report.fail_at = "run_finished";
    auto summary = run(report, {make_entry("a"), make_entry("b", returns_message("no"))}, 1);

    ASSERT_FALSE(summary.ok());
    EXPECT_EQ(summary.error().kind(), platform::ErrorKind::BrokenPipe);
    EXPECT_EQ(report.final_counts, (Counts{2, 0, 1, 1, 0}));
}

TEST(EngineOutputError, TestsInFlightAreAbandoned) {
    // The same hold as in the concurrent fail-fast test, here against an output error: `blocked`
    // can end only once run() has returned.
    auto release = std::make_shared<Gate>();
    auto ended = std::make_shared<EndCounter>();
    golden::TestBody blocks = [release, ended] {
        release->wait();
        ended->ended();
        return pass();
    };
    RecordingReport report;
    report.fail_at = "finished quick ok";
    auto summary = run(report, {make_entry("blocked", blocks), make_entry("quick")}, 2);
    release->open();
    ended->wait_for(1);

    ASSERT_FALSE(summary.ok());
    // The blocked test has a start but no finish, even though its body ends before this check:
    // results that arrive after the run was given up are not reported.
    EXPECT_THAT(report.events, ElementsAre("run_started 2", "started blocked", "started quick", "finished quick ok"));
}

// ---- log file ----------------------------------------------------------------------------

}  // namespace
}  // namespace golden
