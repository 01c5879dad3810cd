#include "reports/junit_file_report.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/abnormal_end.h"
#include "platform/files.h"
#include "platform/host_name.h"
#include "platform/utf8.h"
#include "reports/file_output_stream.h"
#include "reports/json_report.h"
#include "reports/junit_report.h"

namespace golden {

namespace {

// What a results file says for a host whose name the system would not give.
constexpr std::string_view kUnknownHost = "unknown";

std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

std::string two_digits(unsigned value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// A reader normalises a tab or carriage return in an attribute value to a blank; as character
// references they are read back as themselves (a tool path may hold them).
std::string attribute(std::string_view name, std::string_view value) {
    std::string escaped;
    for (const char c : xml_attribute_escape(value)) {
        if (c == '\t') {
            escaped += "&#9;";
        } else if (c == '\r') {
            escaped += "&#13;";
        } else {
            escaped += c;
        }
    }
    return " " + std::string(name) + "=\"" + escaped + "\"";
}

using SteadyClock = std::chrono::steady_clock;

// How long an abnormal end waits for a write of the document already under way.
constexpr std::chrono::seconds kWriteUnderWayWait{2};
constexpr std::chrono::milliseconds kLockPollInterval{5};

// What ended a run that stopped at --fail-fast, as its unfinished tests say it.
constexpr std::string_view kFailFastStop = "the run stopped at a failure (--fail-fast)";

// The counts and time that the suite element and the document element both carry.
struct DocumentCounts {
    std::size_t tests = 0;
    std::size_t failures = 0;
    std::size_t errors = 0;
    std::size_t skipped = 0;
    Duration time{0};
};

std::string count_attributes(const DocumentCounts& counts) {
    return attribute("tests", std::to_string(counts.tests)) + attribute("failures", std::to_string(counts.failures)) +
           attribute("errors", std::to_string(counts.errors)) + attribute("skipped", std::to_string(counts.skipped)) +
           attribute("time", format_seconds(counts.time));
}

// One <testcase> element: its opening, made when its test ends, then the test's output as
// character data when the element shows it, and its closing.
struct TestCaseElement {
    std::string opening;
    CapturedOutput output;
    std::string closing;
};

// A test of the run as the document knows it until it finishes.
struct PlannedTest {
    std::string classname;
    std::string name;
    std::optional<SteadyClock::time_point> started;
    bool finished = false;
};

// The suite's <properties> element, one line per property; nothing for a run without any.
std::string properties_element(std::span<const RunProperty> properties) {
    if (properties.empty()) {
        return {};
    }
    std::string element = "<properties>\n";
    for (const RunProperty& property : properties) {
        element += "<property" + attribute("name", property.name) + attribute("value", property.value) + "/>\n";
    }
    return element + "</properties>\n";
}

}  // namespace

// Everything the document needs, kept under its own lock: the engine's thread changes it as the
// run goes, and the abnormal-end task may write it from another thread at any moment. The lock is
// held only for changes in memory and for writing the document, never while a test runs.
struct JunitResultsFileReport::Document {
    Document(std::unique_ptr<OutputStream> out, std::string host, bool show)
        : sink(std::move(out)), host_name(std::move(host)), show_output(show) {}

    // How many tests are running and how many never started.
    std::pair<std::size_t, std::size_t> unfinished() const {
        std::size_t running = 0;
        std::size_t not_started = 0;
        for (const PlannedTest& test : planned) {
            if (!test.finished) {
                ++(test.started ? running : not_started);
            }
        }
        return {running, not_started};
    }

    // The whole document after the declaration. `why` is what ended the run, for the tests that
    // have not finished: one still running is an error, one never started is skipped.
    platform::Status write(const DocumentCounts& counts, std::string_view why) {
        const std::string document = "<testsuites" + attribute("name", "golden_vell") + count_attributes(counts) +
                                     ">\n<testsuite" + attribute("name", "golden_vell") +
                                     attribute("package", "golden_vell") + attribute("id", "0") +
                                     count_attributes(counts) + attribute("timestamp", iso8601_utc(started)) +
                                     attribute("hostname", host_name) + ">\n" + properties;
        GOLDEN_TRY(sink.write_plain(document));
        // Element by element, each output's character data made as it is written: one output can
        // be hundreds of megabytes.
        for (const TestCaseElement& element : elements) {
            GOLDEN_TRY(sink.write_plain(element.opening));
            if (!element.output) {
                continue;
            }
            GOLDEN_TRY(write_as_cdata(sink, *element.output));
            GOLDEN_TRY(sink.write_plain(element.closing));
        }
        const SteadyClock::time_point now = SteadyClock::now();
        for (const PlannedTest& test : planned) {
            if (test.finished) {
                continue;
            }
            const std::string opening =
                "<testcase" + attribute("classname", test.classname) + attribute("name", test.name);
            if (test.started) {
                GOLDEN_TRY(sink.write_plain(
                    opening +
                    attribute("time", format_seconds(std::chrono::duration_cast<Duration>(now - *test.started))) +
                    "><error" + attribute("message", std::string(why) + " before this test finished") +
                    attribute("type", "interrupted") + "/></testcase>\n"));
            } else {
                GOLDEN_TRY(sink.write_plain(opening + attribute("time", "0") + "><skipped" +
                                            attribute("message", "not run: " + std::string(why)) + "/></testcase>\n"));
            }
        }
        return sink.write_plain("<system-out/>\n<system-err/>\n</testsuite>\n</testsuites>\n");
    }

    // At an abnormal end: completes the document, unless it is complete or was given up. The
    // engine's thread holds the lock for long only while it writes the document itself; should
    // that write be stuck, the file is left as it is rather than holding up the end.
    void complete(const platform::AbnormalEnd& end) {
        if (!lock_within(kWriteUnderWayWait)) {
            return;
        }
        std::unique_lock guard(lock, std::adopt_lock);
        if (closed) {
            return;
        }
        closed = true;
        const auto [running, not_started] = unfinished();
        const std::string why = end.request.empty() ? std::string("the run ended early on an error")
                                                    : "the run was ended by " + end.request;
        // Nothing is left to tell of a write that fails now: the process is ending.
        static_cast<void>(write({test_count, failures, running, skipped + not_started,
                                 std::chrono::duration_cast<Duration>(SteadyClock::now() - started_steadily)},
                                why));
    }

    // Polled with try_lock rather than a timed lock, which not every thread checker follows.
    bool lock_within(std::chrono::milliseconds wait) {
        const SteadyClock::time_point deadline = SteadyClock::now() + wait;
        while (!lock.try_lock()) {
            if (SteadyClock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(kLockPollInterval);
        }
        return true;
    }

    std::mutex lock;
    ReportSink sink;
    const std::string host_name;
    const bool show_output;
    std::chrono::system_clock::time_point started;
    SteadyClock::time_point started_steadily;
    std::size_t test_count = 0;
    std::string properties;
    // In start order; a test is found by its name, unique in a run.
    std::vector<PlannedTest> planned;
    std::unordered_map<std::string, std::size_t> planned_by_name;
    // The finished tests, in the order they finished, and how many failed and were skipped.
    std::vector<TestCaseElement> elements;
    std::size_t failures = 0;
    std::size_t skipped = 0;
    // Written whole, or given up after a write failed: nothing more goes into the file.
    bool closed = false;

    PlannedTest* find(const TestEntry& entry) {
        const auto found = planned_by_name.find(entry.name);
        return found == planned_by_name.end() ? nullptr : &planned[found->second];
    }
};

platform::Result<std::unique_ptr<RunReport>> junit_results_file(const platform::EnvLookup& env, bool show_output) {
    const std::optional<std::string> path = env(kJunitFileVariable);
    if (!path || path->empty()) {
        return std::unique_ptr<RunReport>();
    }
    std::string description = std::string(kJunitFileVariable) + " `" + platform::decode_utf8_lossy(*path) + "`";
    const std::optional<std::filesystem::path> file_path = platform::path_from_bytes(*path);
    if (!file_path) {
        return platform::IoError::with_text(platform::ErrorKind::InvalidInput,
                                            "cannot create " + description + ": it names no path on this system");
    }
    auto file = create_file_output_stream(*file_path, std::move(description));
    if (!file) {
        return file.error();
    }
    const platform::Result<std::string> host = platform::host_name();
    return std::unique_ptr<RunReport>(std::make_unique<JunitResultsFileReport>(
        std::move(file).value(), host ? host.value() : std::string(kUnknownHost), show_output));
}

std::string iso8601_utc(std::chrono::system_clock::time_point time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const auto day = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss clock(seconds - day);
    return std::to_string(static_cast<int>(date.year())) + "-" + two_digits(static_cast<unsigned>(date.month())) + "-" +
           two_digits(static_cast<unsigned>(date.day())) + "T" +
           two_digits(static_cast<unsigned>(clock.hours().count())) + ":" +
           two_digits(static_cast<unsigned>(clock.minutes().count())) + ":" +
           two_digits(static_cast<unsigned>(clock.seconds().count()));
}

std::string failure_message(const TestOutcome& outcome, const std::optional<TestFailure>& failure) {
    switch (outcome.kind) {
        case TestOutcome::Kind::FailedWithMessage:
            return std::string(first_line(outcome.message));
        case TestOutcome::Kind::TimeLimitExceeded:
            return "time limit exceeded";
        default:
            break;
    }
    return failure ? std::string(first_line(failure->message)) : "test failed";
}

JunitResultsFileReport::JunitResultsFileReport(std::unique_ptr<OutputStream> out, std::string host_name,
                                               bool show_output)
    : document_(std::make_shared<Document>(std::move(out), std::move(host_name), show_output)) {}

// The declaration goes out at once, so that a file that cannot be written ends the run before
// any test has run. From then on the document can be completed whatever ends the process.
platform::Status JunitResultsFileReport::run_started(const RunStarted& event) {
    Document& document = *document_;
    {
        std::lock_guard guard(document.lock);
        document.started = std::chrono::system_clock::now();
        document.started_steadily = SteadyClock::now();
        document.test_count = event.test_count;
        document.properties = properties_element(event.properties);
        for (const TestEntry* entry : event.tests) {
            auto [classname, name] = junit_class_and_name(*entry);
            document.planned_by_name.emplace(entry->name, document.planned.size());
            document.planned.push_back({std::move(classname), std::move(name), std::nullopt, false});
        }
        if (platform::Status declared = document.sink.write_plain("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
            !declared) {
            document.closed = true;
            return declared;
        }
    }
    abnormal_end_task_ = platform::add_abnormal_end_task(
        [document = document_](const platform::AbnormalEnd& end) { document->complete(end); });
    return {};
}

platform::Status JunitResultsFileReport::test_started(const TestStarted& event) {
    std::lock_guard guard(document_->lock);
    if (PlannedTest* test = document_->find(event.entry)) {
        test->started = SteadyClock::now();
    }
    return {};
}

// An ignored case is a skipped one, with its reason when it has one. An element that shows the
// test's output keeps the output itself, shared with the other reports, never a copy of it.
platform::Status JunitResultsFileReport::test_finished(const TestFinished& event) {
    const TestEntry& entry = event.entry;
    const TestOutcome& outcome = event.outcome;
    const auto [classname, name] = junit_class_and_name(entry);
    const std::string opening = "<testcase" + attribute("classname", classname) + attribute("name", name) +
                                attribute("time", format_seconds(event.measured));
    Document& document = *document_;
    std::lock_guard guard(document.lock);
    if (PlannedTest* test = document.find(entry)) {
        test->finished = true;
    }
    switch (outcome.kind) {
        case TestOutcome::Kind::Ok:
            if (!document.show_output || event.captured->empty()) {
                document.elements.push_back({opening + "/>\n", nullptr, {}});
            } else {
                document.elements.push_back({opening + "><system-out>", event.captured, "</system-out></testcase>\n"});
            }
            return {};
        case TestOutcome::Kind::Ignored: {
            const std::string reason = entry.ignore_message ? attribute("message", *entry.ignore_message) : "";
            document.elements.push_back({opening + "><skipped" + reason + "/></testcase>\n", nullptr, {}});
            ++document.skipped;
            return {};
        }
        case TestOutcome::Kind::Failed:
        case TestOutcome::Kind::FailedWithMessage:
        case TestOutcome::Kind::TimeLimitExceeded:
            break;
    }
    const std::string_view type = outcome.kind == TestOutcome::Kind::TimeLimitExceeded ? "timeout" : "assert";
    document.elements.push_back({opening + "><failure" + attribute("message", failure_message(outcome, event.failure)) +
                                     attribute("type", type) + ">",
                                 event.captured, "</failure></testcase>\n"});
    ++document.failures;
    return {};
}

// Tests that have not finished here were left by --fail-fast.
platform::Status JunitResultsFileReport::run_finished(const RunFinished& event) {
    if (abnormal_end_task_) {
        platform::withdraw_abnormal_end_task(*abnormal_end_task_);
    }
    const RunSummary& summary = event.summary;
    Document& document = *document_;
    std::lock_guard guard(document.lock);
    if (document.closed) {
        return {};
    }
    document.closed = true;
    const auto [running, not_started] = document.unfinished();
    return document.write({summary.total, summary.failed, running, summary.ignored + not_started, summary.run_time},
                          kFailFastStop);
}

}  // namespace golden
