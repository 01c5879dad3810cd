/*
 * Passes each event to two owned reports through to_both, which holds the calling order and the
 * choice of error in one place; run_finished repeats that pattern by hand because it returns a
 * verdict and not a bare status.
 */
#include "reports/tee_report.h"

#include <utility>

namespace golden {

TeeReport::TeeReport(std::unique_ptr<RunReport> primary, std::unique_ptr<RunReport> secondary)
    : primary_(std::move(primary)), secondary_(std::move(secondary)) {}

// The member pointer names the base class method, and calling through it is still virtual, so each
// report's own override runs.
template <typename Event>
platform::Status TeeReport::to_both(platform::Status (RunReport::*operation)(const Event&), const Event& event) {
    // Both calls are made before either status is looked at. If both fail, the secondary report's
    // error is dropped.
    platform::Status first = ((*primary_).*operation)(event);
    platform::Status second = ((*secondary_).*operation)(event);
    return first ? second : first;
}

platform::Status TeeReport::listing_started(const ListingStarted& event) {
    return to_both(&RunReport::listing_started, event);
}

platform::Status TeeReport::test_listed(const TestListed& event) { return to_both(&RunReport::test_listed, event); }

platform::Status TeeReport::listing_finished(const ListingFinished& event) {
    return to_both(&RunReport::listing_finished, event);
}

platform::Status TeeReport::run_started(const RunStarted& event) { return to_both(&RunReport::run_started, event); }

platform::Status TeeReport::test_started(const TestStarted& event) { return to_both(&RunReport::test_started, event); }

platform::Status TeeReport::test_long_running(const TestLongRunning& event) {
    return to_both(&RunReport::test_long_running, event);
}

platform::Status TeeReport::test_finished(const TestFinished& event) {
    return to_both(&RunReport::test_finished, event);
}

platform::Result<bool> TeeReport::run_finished(const RunFinished& event) {
    platform::Result<bool> verdict = primary_->run_finished(event);
    platform::Result<bool> recorded = secondary_->run_finished(event);
    // These conditions test for an error, not for the verdict's value: a verdict of false with a
    // failed recording returns the recording's error.
    if (verdict && !recorded) {
        return recorded.error();
    }
    return verdict;
}

}  // namespace golden
