// The JUnit results file of a run, written to the file that XML_OUTPUT_FILE names whatever the
// console shows: test runners and CI servers that collect results set that variable and read the
// file afterwards. Unlike the one-line console document of --format junit, it is the document
// those tools expect: a named suite with its counts, time, start and host; every test case with
// its measured time; a failure with its message and the whole captured output; skipped cases; and
// the run's properties, which say what was tested.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/result.h"
#include "reports/report_sink.h"
#include "runner/run_report.h"

namespace golden {

inline constexpr std::string_view kJunitFileVariable = "XML_OUTPUT_FILE";

// Nothing when the variable is unset or empty. Otherwise creates the file (truncating one that
// exists; its directory must exist) and returns the report that writes it. Errors, when creating
// the file and when writing it later, name the variable and the path.
platform::Result<std::unique_ptr<RunReport>> junit_results_file(const platform::EnvLookup& env, bool show_output);

// The time in UTC as the results file records a run's start: "2026-12-16T05:03:07" (ISO 8601,
// whole seconds, no zone, the form JUnit readers accept).
std::string iso8601_utc(std::chrono::system_clock::time_point time);

// The message a failure carries: the first line of what the case's failure report said.
std::string failure_message(const TestOutcome& outcome, const std::optional<TestFailure>& failure);

// The document is written whole at the run's end. A run that ends before its tests do still leaves
// a whole document: at --fail-fast's stop, and when the process ends early (an output error, a
// fatal error, a signal or a console event) through the abnormal-end task the report registers when
// the run starts (platform/abnormal_end.h). Then the tests that finished have their results, those
// still running an <error> that names what ended the run, and those never started are skipped.
class JunitResultsFileReport final : public RunReport {
public:
    // `show_output`: a passed test's element carries its captured output too.
    JunitResultsFileReport(std::unique_ptr<OutputStream> out, std::string host_name, bool show_output);

    platform::Status run_started(const RunStarted& event) override;
    platform::Status test_started(const TestStarted& event) override;
    platform::Status test_finished(const TestFinished& event) override;
    platform::Status run_finished(const RunFinished& event) override;

private:
    struct Document;

    // Shared with the abnormal-end task, which may complete it on another thread. A run that started
    // and did not finish leaves the task registered when the report goes, holding the document: the
    // process is ending early, and the task completes the file then.
    std::shared_ptr<Document> document_;
    std::optional<std::uint64_t> abnormal_end_task_;
};

}  // namespace golden
