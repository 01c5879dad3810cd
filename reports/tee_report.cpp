#include "reports/tee_report.h"

#include <utility>

namespace golden {

TeeReport::TeeReport(std::unique_ptr<RunReport> primary, std::unique_ptr<RunReport> secondary)
    : primary_(std::move(primary)), secondary_(std::move(secondary)) {}

template <typename Event>
platform::Status TeeReport::to_both(Event event) {
    platform::Status first = event(*primary_);
    platform::Status second = event(*secondary_);
    return first ? second : first;
}

platform::Status TeeReport::listing_started() {
    return to_both([](RunReport& report) { return report.listing_started(); });
}

platform::Status TeeReport::test_listed(const TestEntry& entry, std::string_view kind) {
    return to_both([&](RunReport& report) { return report.test_listed(entry, kind); });
}

platform::Status TeeReport::listing_finished(const ListingCounts& counts) {
    return to_both([&](RunReport& report) { return report.listing_finished(counts); });
}

platform::Status TeeReport::run_started(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) {
    return to_both([&](RunReport& report) { return report.run_started(test_count, shuffle_seed); });
}

platform::Status TeeReport::test_started(const TestEntry& entry) {
    return to_both([&](RunReport& report) { return report.test_started(entry); });
}

platform::Status TeeReport::test_long_running(const TestEntry& entry) {
    return to_both([&](RunReport& report) { return report.test_long_running(entry); });
}

platform::Status TeeReport::test_finished(const TestEntry& entry, const TestOutcome& outcome,
                                          const std::optional<Duration>& elapsed, std::string_view captured,
                                          const RunSummary& summary) {
    return to_both(
        [&](RunReport& report) { return report.test_finished(entry, outcome, elapsed, captured, summary); });
}

platform::Result<bool> TeeReport::run_finished(const RunSummary& summary) {
    platform::Result<bool> verdict = primary_->run_finished(summary);
    platform::Result<bool> recorded = secondary_->run_finished(summary);
    if (verdict && !recorded) return recorded.error();
    return verdict;
}

}  // namespace golden
