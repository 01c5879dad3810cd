#include "runner/listing.h"

#include <string_view>

#include "runner/selection.h"

namespace golden {

namespace {

// Every registered entry is a test; there are no benchmarks to list.
constexpr std::string_view kTestKind = "test";

}  // namespace

platform::Status list_cases(const RunOptions& options, const std::vector<TestEntry>& entries, RunReport& report) {
    GOLDEN_TRY(report.listing_started({}));
    ListingCounts counts;
    for (const TestEntry& entry : select_cases(options, entries)) {
        ++counts.tests;
        if (entry.ignore) {
            ++counts.ignored;
        }
        GOLDEN_TRY(report.test_listed({entry, kTestKind}));
    }
    return report.listing_finished({counts});
}

}  // namespace golden
