// The report formats and the outputs written beside them, registered by name. The command line
// learns the format names from here; the entry has the registry build the reports of a run or a
// listing. A new format or a new output is one more registration, in reports/ alone.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/result.h"
#include "runner/options.h"
#include "runner/report_formats.h"
#include "runner/run_report.h"

namespace golden {

// A format that --format names: the console report of a run and of a listing.
struct ReportFormat {
    FormatDescription description;
    // `concurrent`: tests finish in any order.
    std::function<std::unique_ptr<RunReport>(const RunOptions& options, bool concurrent)> run_report;
    std::function<std::unique_ptr<RunReport>(const RunOptions& options)> listing_report;
};

// Where an output's report stands among the run's reports: it gets each event before or after
// the console report, and nothing written after a failed write.
enum class Placement { BeforeConsole, AfterConsole };

// How an output takes part in a run or in a listing. The maker returns no report when the options
// and the environment do not ask for the output, and an error, ending the run before it starts,
// when they ask for one that cannot be set up; no maker at all: the output has no part in it.
struct OutputPart {
    using Maker =
        std::function<platform::Result<std::unique_ptr<RunReport>>(const RunOptions&, const platform::EnvLookup&)>;
    Maker make;
    Placement placement = Placement::AfterConsole;
};

// A report written beside the console's, whatever the format: the log file, the results file.
struct SecondaryOutput {
    OutputPart run;
    OutputPart listing;
};

class ReportRegistry {
public:
    void add_format(ReportFormat format);
    // Outputs are set up in the order they were added.
    void add_output(SecondaryOutput output);

    // The formats, for the command line, in the order they were added.
    FormatCatalog catalog() const;

    // The reports of a run in the format the options name, with every output in force.
    platform::Result<std::unique_ptr<RunReport>> make_run_report(const RunOptions& options, bool concurrent,
                                                                 const platform::EnvLookup& env) const;
    platform::Result<std::unique_ptr<RunReport>> make_listing_report(const RunOptions& options,
                                                                     const platform::EnvLookup& env) const;

private:
    // The command line accepts only registered names; options made elsewhere may hold another.
    platform::Result<const ReportFormat*> format(std::string_view name) const;

    std::vector<ReportFormat> formats_;
    std::vector<SecondaryOutput> outputs_;
};

// pretty, terse, json and junit; the results file (XML_OUTPUT_FILE), the log file (--logfile) and
// what GitHub Actions reads (GITHUB_ACTIONS, GITHUB_STEP_SUMMARY).
ReportRegistry built_in_reports();

}  // namespace golden
