// One run seen by two reports: every event goes to the primary report, then to the secondary one.
// The primary report gives the verdict; the secondary one only records (a copy of the results in
// a file, say).
#pragma once

#include <memory>

#include "runner/run_report.h"

namespace golden {

class TeeReport final : public RunReport {
public:
    TeeReport(std::unique_ptr<RunReport> primary, std::unique_ptr<RunReport> secondary);

    // Both reports get every event even when the primary one fails on it, so that neither misses
    // the end of the run because of the other; the primary report's error wins.
    platform::Status listing_started(const ListingStarted& event) override;
    platform::Status test_listed(const TestListed& event) override;
    platform::Status listing_finished(const ListingFinished& event) override;
    platform::Status run_started(const RunStarted& event) override;
    platform::Status test_started(const TestStarted& event) override;
    platform::Status test_long_running(const TestLongRunning& event) override;
    platform::Status test_finished(const TestFinished& event) override;
    platform::Result<bool> run_finished(const RunFinished& event) override;

private:
    template <typename Event>
    platform::Status to_both(platform::Status (RunReport::*operation)(const Event&), const Event& event);

    std::unique_ptr<RunReport> primary_;
    std::unique_ptr<RunReport> secondary_;
};

}  // namespace golden
