// One run seen by several reports: the console's and those written beside it (the log file, the
// results file). Each event goes to the reports in their order; the first that fails on it ends
// the event there, and its error is the event's, so that nothing is written after a failed write.
#pragma once

#include <memory>
#include <vector>

#include "runner/run_report.h"

namespace golden {

class MultiReport final : public RunReport {
public:
    explicit MultiReport(std::vector<std::unique_ptr<RunReport>> reports);

    platform::Status listing_started(const ListingStarted& event) override;
    platform::Status test_listed(const TestListed& event) override;
    platform::Status listing_finished(const ListingFinished& event) override;
    platform::Status run_started(const RunStarted& event) override;
    platform::Status test_started(const TestStarted& event) override;
    platform::Status test_long_running(const TestLongRunning& event) override;
    platform::Status test_finished(const TestFinished& event) override;
    platform::Status run_finished(const RunFinished& event) override;

private:
    template <typename Event>
    platform::Status to_each(platform::Status (RunReport::*operation)(const Event&), const Event& event);

    std::vector<std::unique_ptr<RunReport>> reports_;
};

}  // namespace golden
