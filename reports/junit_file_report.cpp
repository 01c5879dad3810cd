#include "reports/junit_file_report.h"

#include <filesystem>
#include <span>
#include <string>
#include <utility>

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

std::string attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + xml_attribute_escape(value) + "\"";
}

// The counts and time that the suite element and the document element both carry.
std::string count_attributes(const RunSummary& summary) {
    return attribute("tests", std::to_string(summary.total)) + attribute("failures", std::to_string(summary.failed)) +
           attribute("errors", "0") + attribute("skipped", std::to_string(summary.ignored)) +
           attribute("time", format_seconds(summary.run_time));
}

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
    : sink_(std::move(out)), host_name_(std::move(host_name)), show_output_(show_output) {}

// The declaration goes out at once, so that a file that cannot be written ends the run before
// any test has run.
platform::Status JunitResultsFileReport::run_started(const RunStarted& event) {
    started_ = std::chrono::system_clock::now();
    properties_ = properties_element(event.properties);
    return sink_.write_plain("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
}

// An ignored case is a skipped one, with its reason when it has one. An element that shows the
// test's output keeps the output itself, shared with the other reports, never a copy of it.
platform::Status JunitResultsFileReport::test_finished(const TestFinished& event) {
    const TestEntry& entry = event.entry;
    const TestOutcome& outcome = event.outcome;
    const auto [classname, name] = junit_class_and_name(entry);
    const std::string opening = "<testcase" + attribute("classname", classname) + attribute("name", name) +
                                attribute("time", format_seconds(event.measured));
    switch (outcome.kind) {
        case TestOutcome::Kind::Ok:
            if (!show_output_ || event.output().empty()) {
                elements_.push_back({opening + "/>\n", nullptr, {}});
            } else {
                elements_.push_back({opening + "><system-out>", event.captured, "</system-out></testcase>\n"});
            }
            return {};
        case TestOutcome::Kind::Ignored: {
            const std::string reason = entry.ignore_message ? attribute("message", *entry.ignore_message) : "";
            elements_.push_back({opening + "><skipped" + reason + "/></testcase>\n", nullptr, {}});
            return {};
        }
        case TestOutcome::Kind::Failed:
        case TestOutcome::Kind::FailedWithMessage:
        case TestOutcome::Kind::TimeLimitExceeded:
            break;
    }
    const std::string_view type = outcome.kind == TestOutcome::Kind::TimeLimitExceeded ? "timeout" : "assert";
    elements_.push_back({opening + "><failure" + attribute("message", failure_message(outcome, event.failure)) +
                             attribute("type", type) + ">",
                         event.captured, "</failure></testcase>\n"});
    return {};
}

platform::Result<bool> JunitResultsFileReport::run_finished(const RunFinished& event) {
    const RunSummary& summary = event.summary;
    std::string document = "<testsuites" + attribute("name", "golden_vell") + count_attributes(summary) +
                           ">\n<testsuite" + attribute("name", "golden_vell") + attribute("package", "golden_vell") +
                           attribute("id", "0") + count_attributes(summary) +
                           attribute("timestamp", iso8601_utc(started_)) + attribute("hostname", host_name_) + ">\n" +
                           properties_;
    GOLDEN_TRY(sink_.write_plain(document));
    // Element by element, each output's character data made as it is written: one output can be
    // hundreds of megabytes.
    for (const TestCaseElement& element : elements_) {
        GOLDEN_TRY(sink_.write_plain(element.opening));
        if (!element.output) {
            continue;
        }
        GOLDEN_TRY(write_as_cdata(sink_, *element.output));
        GOLDEN_TRY(sink_.write_plain(element.closing));
    }
    GOLDEN_TRY(sink_.write_plain("<system-out/>\n<system-err/>\n</testsuite>\n</testsuites>\n"));
    return summary.verdict();
}

}  // namespace golden
