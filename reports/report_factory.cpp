/*
 * Turns the run options into one console report, for a run or for a listing. For a run, the pretty
 * and terse reports get a sink that may be a coloured terminal, while the json and junit ones
 * write to standard output directly; the result then passes through with_junit_file. A listing
 * leaves out both the terminal and that last step.
 */
#include "reports/report_factory.h"

#include <utility>

#include "platform/env.h"
#include "platform/standard_streams.h"
#include "reports/color_terminal.h"
#include "reports/json_report.h"
#include "reports/junit_file_report.h"
#include "reports/junit_report.h"
#include "reports/output_stream.h"
#include "reports/pretty_report.h"
#include "reports/report_sink.h"
#include "reports/terse_report.h"

namespace golden {
namespace {

ReportSink console_sink(const RunOptions& options) {
    const platform::EnvLookup environment = platform::process_environment();
    bool colors =
        colors_enabled(options.color, options.no_capture, platform::standard_output_is_terminal(), environment);
    // An empty result is handled, not an error: the sink then wraps plain standard output and the
    // value of colors is dropped.
    auto terminal = open_terminal(standard_output_stream(), environment);
    if (!terminal) {
        return ReportSink(standard_output_stream());
    }
    return ReportSink(std::move(terminal), colors);
}

std::unique_ptr<RunReport> console_run_report(const RunOptions& options, bool concurrent) {
    switch (options.format) {
        case ReportFormat::Pretty:
            return std::make_unique<PrettyReport>(console_sink(options), concurrent, options.time_limits);
        case ReportFormat::Terse:
            return std::make_unique<TerseReport>(console_sink(options));
        case ReportFormat::Json:
            return std::make_unique<JsonReport>(standard_output_stream());
        case ReportFormat::Junit:
            return std::make_unique<JunitReport>(standard_output_stream());
    }
    // Every case returns, so this is reached only when format holds a value outside the four
    // cases.
    return nullptr;
}

}  // namespace

platform::Result<std::unique_ptr<RunReport>> make_run_report(const RunOptions& options, bool concurrent) {
    // The console report is built first and its ownership moves into with_junit_file, whose report
    // or error is returned unchanged.
    return with_junit_file(console_run_report(options, concurrent), platform::process_environment_bytes());
}

// A listing is never coloured, so it needs no terminal.
std::unique_ptr<RunReport> make_listing_report(const RunOptions& options) {
    switch (options.format) {
        case ReportFormat::Pretty:
        case ReportFormat::Junit:
            // The last two arguments mean no concurrency and no time limits.
            return std::make_unique<PrettyReport>(ReportSink(standard_output_stream()), false, std::nullopt);
        case ReportFormat::Terse:
            return std::make_unique<TerseReport>(ReportSink(standard_output_stream()));
        case ReportFormat::Json:
            return std::make_unique<JsonReport>(standard_output_stream());
    }
    return nullptr;
}

}  // namespace golden
