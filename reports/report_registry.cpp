#include "reports/report_registry.h"

#include <utility>

#include "platform/files.h"
#include "platform/random_text.h"
#include "platform/standard_streams.h"
#include "reports/color_terminal.h"
#include "reports/github_actions_report.h"
#include "reports/json_report.h"
#include "reports/junit_file_report.h"
#include "reports/junit_report.h"
#include "reports/log_file_report.h"
#include "reports/multi_report.h"
#include "reports/output_stream.h"
#include "reports/pretty_report.h"
#include "reports/report_sink.h"
#include "reports/terse_report.h"

namespace golden {
namespace {

// Under GitHub Actions the runner reads workflow commands from standard output too: the tests'
// output is fenced off with a token no test can know, drawn from the system's random source.
void fence_off_output_under_github_actions(ReportSink& sink, const platform::EnvLookup& environment) {
    if (environment(kGithubActionsVariable) == "true") {
        sink.stop_workflow_commands_around_output(
            platform::unpredictable_text("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 32));
    }
}

ReportSink console_sink(const RunOptions& options) {
    const platform::EnvLookup environment = platform::process_environment();
    bool colors =
        colors_enabled(options.color, options.no_capture, platform::standard_output_is_terminal(), environment);
    // Without colours a terminal writes what the plain stream would: its description is not looked up.
    auto terminal = colors ? open_terminal(standard_output_stream(), environment) : nullptr;
    ReportSink sink = terminal ? ReportSink(std::move(terminal), colors) : ReportSink(standard_output_stream());
    fence_off_output_under_github_actions(sink, environment);
    return sink;
}

// A listing is never coloured, so it needs no terminal.
ReportSink listing_sink() { return ReportSink(standard_output_stream()); }

// Shared by the pretty and junit formats. After the sink, the arguments mean no concurrency, no
// time limits and no shown output.
std::unique_ptr<RunReport> pretty_listing(const RunOptions&) {
    return std::make_unique<PrettyReport>(listing_sink(), false, std::nullopt, false);
}

// The lambdas here and in the other formats capture nothing: they read the options at each call,
// so one registration can serve several runs with different options.
ReportFormat pretty_format() {
    return {.description = {.name = "pretty", .unstable = false, .machine_readable = false},
            .run_report =
                [](const RunOptions& options, bool concurrent) {
                    return std::make_unique<PrettyReport>(console_sink(options), concurrent, options.time_limits,
                                                          options.show_output);
                },
            .listing_report = pretty_listing};
}

ReportFormat terse_format() {
    return {
        .description = {.name = "terse", .unstable = false, .machine_readable = false},
        .run_report = [](const RunOptions& options,
                         bool) { return std::make_unique<TerseReport>(console_sink(options), options.show_output); },
        .listing_report = [](const RunOptions&) { return std::make_unique<TerseReport>(listing_sink(), false); }};
}

ReportFormat json_format() {
    return {
        .description = {.name = "json", .unstable = true, .machine_readable = true},
        .run_report = [](const RunOptions& options,
                         bool) { return std::make_unique<JsonReport>(standard_output_stream(), options.show_output); },
        .listing_report =
            [](const RunOptions& options) {
                // Unlike the pretty and terse listings, which pass false, this one takes
                // show_output from the options.
                return std::make_unique<JsonReport>(standard_output_stream(), options.show_output);
            }};
}

// A JUnit document has no listing: the pretty report lists.
ReportFormat junit_format() {
    return {
        .description = {.name = "junit", .unstable = true, .machine_readable = true},
        .run_report = [](const RunOptions& options,
                         bool) { return std::make_unique<JunitReport>(standard_output_stream(), options.show_output); },
        .listing_report = pretty_listing};
}

// The empty listing part has no maker, so around_console skips this output when listing.
SecondaryOutput results_file_output() {
    return {
        .run = {.make = [](const RunOptions& options,
                           const platform::EnvLookup& env) { return junit_results_file(env, options.show_output); }},
        .listing = {}};
}

// Its lines of a run go out before the console's, of a listing after them: a log that cannot be
// written ends a run before the test's result reaches the console, and a listing after the
// entry has.
SecondaryOutput log_file_output() {
    const OutputPart::Maker open_log = [](const RunOptions& options,
                                          const platform::EnvLookup&) -> platform::Result<std::unique_ptr<RunReport>> {
        if (!options.logfile) {
            return std::unique_ptr<RunReport>();
        }
        // The argument is UTF-8 text on Windows, where a std::string path would be read in the ANSI
        // code page, and the path's own bytes on POSIX.
        auto log = LogFileReport::create(platform::path_from_utf8(*options.logfile));
        if (!log) {
            // Worded as the run's own output errors are: the log is the run's output.
            return platform::IoError::with_text(log.error().kind(), report_write_error_text(log.error()));
        }
        return std::unique_ptr<RunReport>(std::make_unique<LogFileReport>(std::move(log).value()));
    };
    return {.run = {.make = open_log, .placement = Placement::BeforeConsole},
            .listing = {.make = open_log, .placement = Placement::AfterConsole}};
}

SecondaryOutput github_actions_output() {
    return {.run = {.make = [](const RunOptions&, const platform::EnvLookup& env)
                        -> platform::Result<std::unique_ptr<RunReport>> { return github_actions_report(env); }},
            .listing = {}};
}

}  // namespace

// Names are not compared here. If two formats share a name, the catalog holds both and format()
// finds the one added first.
void ReportRegistry::add_format(ReportFormat format) { formats_.push_back(std::move(format)); }

void ReportRegistry::add_output(SecondaryOutput output) { outputs_.push_back(std::move(output)); }

FormatCatalog ReportRegistry::catalog() const {
    FormatCatalog catalog;
    for (const ReportFormat& format : formats_) {
        catalog.push_back(format.description);
    }
    return catalog;
}

// The pointer refers to an element of formats_, so it holds only until the next add_format or the
// end of the registry. Both callers use it at once and do not keep it.
platform::Result<const ReportFormat*> ReportRegistry::format(std::string_view name) const {
    for (const ReportFormat& format : formats_) {
        if (format.description.name == name) {
            return &format;
        }
    }
    return platform::IoError::with_text(platform::ErrorKind::InvalidInput,
                                        "no report format is named " + std::string(name));
}

namespace {

// The console report between the outputs placed before and after it; the outputs are set up in
// the order they were added, so that the first that cannot be set up is the one reported.
platform::Result<std::unique_ptr<RunReport>> around_console(std::unique_ptr<RunReport> console,
                                                            const std::vector<SecondaryOutput>& outputs,
                                                            OutputPart SecondaryOutput::*part,
                                                            const RunOptions& options, const platform::EnvLookup& env) {
    // Starts as the reports placed before the console and grows into the full, ordered list below.
    std::vector<std::unique_ptr<RunReport>> reports;
    std::vector<std::unique_ptr<RunReport>> after;
    for (const SecondaryOutput& output : outputs) {
        // The member pointer selects the run or the listing part, so one loop serves both builds.
        const OutputPart& taking_part = output.*part;
        if (!taking_part.make) {
            continue;
        }
        auto report = taking_part.make(options, env);
        // The first failure ends the build: later makers are not called, and the console report
        // and those already made are destroyed on return.
        if (!report) {
            return report.error();
        }
        if (report.value()) {
            (taking_part.placement == Placement::BeforeConsole ? reports : after).push_back(std::move(report).value());
        }
    }
    if (reports.empty() && after.empty()) {
        return console;
    }
    // For a run with both a log file and a results file, reports holds the log and after holds the
    // results file, so the final order is log, console, results file.
    reports.push_back(std::move(console));
    for (auto& report : after) {
        reports.push_back(std::move(report));
    }
    return std::unique_ptr<RunReport>(std::make_unique<MultiReport>(std::move(reports)));
}

}  // namespace

platform::Result<std::unique_ptr<RunReport>> ReportRegistry::make_run_report(const RunOptions& options, bool concurrent,
                                                                             const platform::EnvLookup& env) const {
    auto chosen = format(options.format);
    if (!chosen) {
        return chosen.error();
    }
    // The console report is built before any output's maker is called, so it already exists when
    // one of them fails.
    return around_console(chosen.value()->run_report(options, concurrent), outputs_, &SecondaryOutput::run, options,
                          env);
}

platform::Result<std::unique_ptr<RunReport>> ReportRegistry::make_listing_report(const RunOptions& options,
                                                                                 const platform::EnvLookup& env) const {
    auto chosen = format(options.format);
    if (!chosen) {
        return chosen.error();
    }
    return around_console(chosen.value()->listing_report(options), outputs_, &SecondaryOutput::listing, options, env);
}

ReportRegistry built_in_reports() {
    // The order of these calls shows outside. Formats appear in it in the catalog, and outputs are
    // set up in it: if both the results file and the log file fail, the results file's error is
    // the one returned. It also orders outputs that share a placement.
    ReportRegistry registry;
    registry.add_format(pretty_format());
    registry.add_format(terse_format());
    registry.add_format(json_format());
    registry.add_format(junit_format());
    registry.add_output(results_file_output());
    registry.add_output(log_file_output());
    registry.add_output(github_actions_output());
    return registry;
}

}  // namespace golden
