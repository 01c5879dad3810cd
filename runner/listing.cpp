#include "runner/listing.h"

#include <string_view>

#include "runner/selection.h"
#include "runner/summary.h"

namespace golden {

namespace {

// Every registered entry is a test; there are no benchmarks to list.
constexpr std::string_view kTestKind = "test";

}  // namespace

platform::Status list_cases(const RunOptions& options, const std::vector<TestEntry>& entries, RunReport& report) {
    // The summary only carries the log file here; no counter of a run applies to a listing.
    auto created = RunSummary::create(options.logfile, options.show_output);
    if (!created.ok()) {
        return created.error();
    }
    RunSummary& log = created.value();

    if (auto started = report.listing_started({}); !started) {
        return started;
    }
    ListingCounts counts;
    for (const TestEntry& entry : select_cases(options, entries)) {
        ++counts.tests;
        if (entry.ignore) {
            ++counts.ignored;
        }
        if (auto listed = report.test_listed({entry, kTestKind}); !listed) {
            return listed;
        }
        if (auto logged = log.log_listed(entry, kTestKind); !logged) {
            return logged;
        }
    }
    return report.listing_finished({counts});
}

}  // namespace golden
