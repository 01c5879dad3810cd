// The machine-readable report: one JSON object per line for every run and listing event.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "reports/output_stream.h"
#include "reports/report_sink.h"
#include "runner/run_report.h"

namespace golden {

// `duration` in seconds as the shortest decimal that reads back as the same double, in plain
// notation: no exponent, no trailing zeros, no decimal point for whole numbers ("1", "0.0015").
std::string format_seconds(Duration duration);

class JsonReport final : public RunReport {
public:
    // `show_output`: a passed test's line carries its captured output too.
    JsonReport(std::unique_ptr<OutputStream> out, bool show_output);

    platform::Status listing_started(const ListingStarted& event) override;
    platform::Status test_listed(const TestListed& event) override;
    platform::Status listing_finished(const ListingFinished& event) override;
    platform::Status run_started(const RunStarted& event) override;
    platform::Status test_started(const TestStarted& event) override;
    platform::Status test_long_running(const TestLongRunning& event) override;
    platform::Status test_finished(const TestFinished& event) override;
    platform::Status run_finished(const RunFinished& event) override;

private:
    ReportSink sink_;
    bool show_output_;
};

}  // namespace golden
