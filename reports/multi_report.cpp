/*
 * Fans each run or listing event out to a list of owned reports. The public methods hold no logic
 * of their own: each hands its matching RunReport member pointer and the event to to_each, which
 * does the looping and the error handling.
 */
#include "reports/multi_report.h"

#include <utility>

namespace golden {

MultiReport::MultiReport(std::vector<std::unique_ptr<RunReport>> reports) : reports_(std::move(reports)) {}

// Event is deduced from both arguments, so pairing an operation with the wrong event type does not
// compile. Calling through a pointer to a virtual member still dispatches to each report's own
// override.
template <typename Event>
platform::Status MultiReport::to_each(platform::Status (RunReport::*operation)(const Event&), const Event& event) {
    for (const auto& report : reports_) {
        if (platform::Status status = ((*report).*operation)(event); !status) {
            return status;
        }
    }
    // Also the result for an empty list: with no reports, every event succeeds.
    return {};
}

platform::Status MultiReport::listing_started(const ListingStarted& event) {
    return to_each(&RunReport::listing_started, event);
}

platform::Status MultiReport::test_listed(const TestListed& event) { return to_each(&RunReport::test_listed, event); }

platform::Status MultiReport::listing_finished(const ListingFinished& event) {
    return to_each(&RunReport::listing_finished, event);
}

platform::Status MultiReport::run_started(const RunStarted& event) { return to_each(&RunReport::run_started, event); }

platform::Status MultiReport::test_started(const TestStarted& event) {
    return to_each(&RunReport::test_started, event);
}

platform::Status MultiReport::test_long_running(const TestLongRunning& event) {
    return to_each(&RunReport::test_long_running, event);
}

platform::Status MultiReport::test_finished(const TestFinished& event) {
    return to_each(&RunReport::test_finished, event);
}

platform::Status MultiReport::run_finished(const RunFinished& event) {
    return to_each(&RunReport::run_finished, event);
}

}  // namespace golden
