// The JUnit results file of a run, written to the file that XML_OUTPUT_FILE names whatever the
// console shows: test runners and CI servers that collect results set that variable and read the
// file afterwards. Unlike the one-line console document of --format junit, it is the document
// those tools expect: a named suite with its counts, time, start and host; every test case with
// its measured time; a failure with its message and the whole captured output; skipped cases.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/result.h"
#include "reports/report_sink.h"
#include "runner/run_report.h"

namespace golden {

inline constexpr std::string_view kJunitFileVariable = "XML_OUTPUT_FILE";

// `console` itself when the variable is unset or empty. Otherwise creates the file (truncating
// one that exists; its directory must exist) and returns a report that gives every event to
// `console` first, then to a JunitResultsFileReport writing to the file; the verdict is the
// console's. Errors, when creating the file and when writing it later, name the variable and the
// path.
platform::Result<std::unique_ptr<RunReport>> with_junit_file(std::unique_ptr<RunReport> console,
                                                             const platform::EnvLookup& env);

// The time in UTC as the results file records a run's start: "2026-12-16T05:03:07" (ISO 8601,
// whole seconds, no zone, the form JUnit readers accept).
std::string iso8601_utc(std::chrono::system_clock::time_point time);

// The message a failure carries: the first line of what the case's failure report said.
std::string failure_message(const TestOutcome& outcome, std::string_view captured);

// One <testcase> element in three parts, so that the output's CDATA, by far the largest, is
// neither copied into the element nor into the document.
struct TestCaseElement {
    std::string opening;
    std::string output;
    std::string closing;
};

class JunitResultsFileReport final : public RunReport {
public:
    JunitResultsFileReport(std::unique_ptr<OutputStream> out, std::string host_name);

    platform::Status run_started(const RunStarted& event) override;
    platform::Status test_finished(const TestFinished& event) override;
    platform::Result<bool> run_finished(const RunFinished& event) override;

private:
    ReportSink sink_;
    std::string host_name_;
    std::chrono::system_clock::time_point started_;
    std::vector<TestCaseElement> elements_;
};

}  // namespace golden
