#include "runner/listing.h"

#include <string_view>

#include "runner/selection.h"

namespace golden {

namespace {

// Every registered entry is a test; there are no benchmarks to list.
constexpr std::string_view kTestKind = "test";

}  // namespace

platform::Status list_cases(const RunOptions& options, const std::vector<TestEntry>& entries, RunReport& report) {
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
    }
    return report.listing_finished({counts});
}

}  // namespace golden
