#include "reports/junit_file_report.h"

#include <filesystem>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/host_name.h"
#include "platform/utf8.h"
#include "reports/file_output_stream.h"
#include "reports/json_report.h"
#include "reports/junit_report.h"
#include "reports/tee_report.h"

namespace golden {

namespace {

// What a results file says for a host whose name the system would not give.
constexpr std::string_view kUnknownHost = "unknown";

std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

std::string two_digits(unsigned value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + xml_attribute_escape(value) + "\"";
}

// The counts and time that the suite element and the document element both carry.
std::string count_attributes(const RunSummary& summary) {
    return attribute("tests", std::to_string(summary.total)) + attribute("failures", std::to_string(summary.failed)) +
           attribute("errors", "0") + attribute("skipped", std::to_string(summary.ignored)) +
           attribute("time", format_seconds(summary.run_time));
}

// One <testcase> element; an ignored case is a skipped one, with its reason when it has one.
TestCaseElement test_case_element(const TestEntry& entry, const TestOutcome& outcome, Duration measured,
                                  std::string_view captured, bool show_output) {
    const auto [classname, name] = junit_class_and_name(entry);
    std::string opening = "<testcase" + attribute("classname", classname) + attribute("name", name) +
                          attribute("time", format_seconds(measured));
    switch (outcome.kind) {
        case TestOutcome::Kind::Ok:
            if (!show_output || captured.empty()) {
                return {opening + "/>\n", {}, {}};
            }
            return {opening + "><system-out>", to_cdata(captured), "</system-out></testcase>\n"};
        case TestOutcome::Kind::Ignored:
            if (entry.ignore_message) {
                return {
                    opening + "><skipped" + attribute("message", *entry.ignore_message) + "/></testcase>\n", {}, {}};
            }
            return {opening + "><skipped/></testcase>\n", {}, {}};
        case TestOutcome::Kind::Failed:
        case TestOutcome::Kind::FailedWithMessage:
        case TestOutcome::Kind::TimeLimitExceeded:
            break;
    }
    const std::string_view type = outcome.kind == TestOutcome::Kind::TimeLimitExceeded ? "timeout" : "assert";
    return {opening + "><failure" + attribute("message", failure_message(outcome, captured)) + attribute("type", type) +
                ">",
            to_cdata(captured), "</failure></testcase>\n"};
}

}  // namespace

platform::Result<std::unique_ptr<RunReport>> with_junit_file(std::unique_ptr<RunReport> console,
                                                             const platform::EnvLookup& env) {
    const std::optional<std::string> path = env(kJunitFileVariable);
    if (!path || path->empty()) {
        return console;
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
    return std::unique_ptr<RunReport>(std::make_unique<TeeReport>(
        std::move(console), std::make_unique<JunitResultsFileReport>(std::move(file).value(),
                                                                     host ? host.value() : std::string(kUnknownHost))));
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

std::string failure_message(const TestOutcome& outcome, std::string_view captured) {
    switch (outcome.kind) {
        case TestOutcome::Kind::FailedWithMessage:
            return std::string(first_line(outcome.message));
        case TestOutcome::Kind::TimeLimitExceeded:
            return "time limit exceeded";
        default:
            break;
    }
    // A failure report is "thread '{name}' ({id}) panicked at {position}:" and the message on the
    // lines after it; hints and other output may come before it.
    const auto report = captured.find(") panicked at ");
    const auto message_start = report == std::string_view::npos ? report : captured.find('\n', report);
    if (message_start == std::string_view::npos) {
        return "test failed";
    }
    return std::string(first_line(captured.substr(message_start + 1)));
}

JunitResultsFileReport::JunitResultsFileReport(std::unique_ptr<OutputStream> out, std::string host_name)
    : sink_(std::move(out)), host_name_(std::move(host_name)) {}

// The declaration goes out at once, so that a file that cannot be written ends the run before
// any test has run.
platform::Status JunitResultsFileReport::run_started(const RunStarted&) {
    started_ = std::chrono::system_clock::now();
    return sink_.write_plain("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
}

// The element is made at once, so that the report keeps no copy of the test's output as well.
platform::Status JunitResultsFileReport::test_finished(const TestFinished& event) {
    elements_.push_back(test_case_element(event.entry, event.outcome, event.measured, event.captured,
                                          event.summary_before.show_output));
    return {};
}

platform::Result<bool> JunitResultsFileReport::run_finished(const RunFinished& event) {
    const RunSummary& summary = event.summary;
    std::string document = "<testsuites" + attribute("name", "golden_vell") + count_attributes(summary) +
                           ">\n<testsuite" + attribute("name", "golden_vell") + attribute("package", "golden_vell") +
                           attribute("id", "0") + count_attributes(summary) +
                           attribute("timestamp", iso8601_utc(started_)) + attribute("hostname", host_name_) + ">\n";
    if (const auto written = sink_.write_plain(document); !written) {
        return written.error();
    }
    // Element by element, each output as it stands: one can be hundreds of megabytes.
    for (const TestCaseElement& element : elements_) {
        for (const std::string_view part :
             {std::string_view(element.opening), std::string_view(element.output), std::string_view(element.closing)}) {
            if (const auto written = sink_.write_plain(part); !written) {
                return written.error();
            }
        }
    }
    if (const auto written = sink_.write_plain("<system-out/>\n<system-err/>\n</testsuite>\n</testsuites>\n");
        !written) {
        return written.error();
    }
    return summary.verdict();
}

}  // namespace golden
