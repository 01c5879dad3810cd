#include "entry/run_registered.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/env.h"
#include "platform/standard_streams.h"
#include "reports/report_registry.h"
#include "runner/command_line.h"
#include "runner/engine.h"
#include "runner/listing.h"
#include "runner/sharding.h"
#include "runner/worker_count.h"

namespace golden {

namespace {

constexpr int kFailureStatus = 101;

void write_error_line(std::string_view message) {
    (void)platform::write_standard_error("error: " + std::string(message) + "\n");
}

// A run's output errors carry the same words as a listing's.
void write_io_error_line(const platform::IoError& error) { write_error_line(report_write_error_text(error)); }

// How the entry ends: its status, and whether it got to the end of what it set out to do. A run or
// listing that an output error cut short did not.
struct Ending {
    int status = 0;
    bool complete = true;
};

constexpr Ending kRefused{kFailureStatus, true};

Ending list(const ReportRegistry& reports, const RunOptions& options, const std::vector<TestEntry>& entries) {
    // The runner protocol's variables are this program's own: any value they hold counts.
    auto report = reports.make_listing_report(options, platform::process_environment_bytes());
    if (!report) {
        write_error_line(report.error().message());
        return kRefused;
    }
    if (auto listed = list_cases(options, entries, *report.value()); !listed) {
        write_io_error_line(listed.error());
        return {kFailureStatus, false};
    }
    return {0, true};
}

Ending run(const ReportRegistry& reports, const RunOptions& options, const std::vector<TestEntry>& entries,
           const platform::EnvLookup& env, const SuiteRunExtras& extras) {
    const std::size_t workers = worker_count(options, env);
    const EngineSettings settings{.shard = read_test_shard(platform::process_environment_bytes()),
                                  .properties = extras.properties,
                                  .after_last_test = extras.after_last_entry};
    // Nothing is written yet when the reports cannot be set up (a file they write cannot be
    // created): the run ends as a bad command line would.
    auto report = reports.make_run_report(options, workers > 1, platform::process_environment_bytes());
    if (!report) {
        write_error_line(report.error().message());
        return kRefused;
    }
    const platform::Result<RunSummary> summary =
        execute_run_with_report(options, entries, *report.value(), workers, settings);
    const auto at_the_end = [&extras] {
        if (extras.after_run) {
            (void)platform::write_standard_error(extras.after_run());
        }
    };
    if (!summary.ok()) {
        write_io_error_line(summary.error());
        at_the_end();
        return {kFailureStatus, false};
    }
    if (extras.after_every_entry_passed && summary->passed == entries.size()) {
        (void)platform::write_standard_error(extras.after_every_entry_passed());
    }
    at_the_end();
    return {summary->verdict() ? 0 : kFailureStatus, true};
}

// Parses the arguments and does what they ask: help, a listing or a run.
Ending carry_out(const std::vector<std::string>& arguments, const std::vector<TestEntry>& entries,
                 const platform::EnvLookup& runner_variables, const SuiteRunExtras& extras) {
    const ReportRegistry reports = built_in_reports();
    ParseOutcome parsed = parse_command_line(arguments, reports.catalog());
    if (std::holds_alternative<HelpPrinted>(parsed)) {
        return {0, true};
    }
    if (const auto* invalid = std::get_if<Invalid>(&parsed)) {
        write_error_line(invalid->message);
        return kRefused;
    }
    RunOptions options = std::move(std::get<Parsed>(parsed).options);
    if (std::optional<std::string> refused = announce_sharding_support(runner_variables)) {
        write_error_line(*refused);
        return kRefused;
    }
    apply_test_bridge_filter(options, runner_variables);
    return options.list ? list(reports, options, entries)
                        : run(reports, options, entries, platform::process_environment(), extras);
}

}  // namespace

int run_registered(const std::vector<std::string>& arguments, const std::vector<TestEntry>& entries,
                   const SuiteRunExtras& extras) {
    // The runner protocol's variables are this program's own: any value they hold counts.
    const platform::EnvLookup runner_variables = platform::process_environment_bytes();
    PrematureExitFile premature_exit_file;
    if (std::optional<std::string> refused = premature_exit_file.create(runner_variables)) {
        write_error_line(*refused);
        return kFailureStatus;
    }
    const Ending ending = carry_out(arguments, entries, runner_variables, extras);
    if (ending.complete) {
        premature_exit_file.remove();
    }
    return ending.status;
}

}  // namespace golden
