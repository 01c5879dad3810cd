// The log file that --logfile names: a line per test result of a run, or per entry of a listing.
//
//   run:     "{result} {name}[ <{time}>]\n"   (ok, failed, failed: {message}, ignored[: {reason}],
//                                              failed (time limit exceeded))
//   listing: "{kind} {name}\n"
#pragma once

#include <filesystem>

#include "platform/files.h"
#include "runner/run_report.h"

namespace golden {

class LogFileReport final : public RunReport {
public:
    // Creates the file, truncating one that exists; the error is the system's own.
    static platform::Result<LogFileReport> create(const std::filesystem::path& path);

    platform::Status test_listed(const TestListed& event) override;
    platform::Status test_finished(const TestFinished& event) override;

private:
    explicit LogFileReport(platform::OutputFile file) : file_(std::move(file)) {}

    platform::OutputFile file_;
};

}  // namespace golden
