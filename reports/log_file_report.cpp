#include "reports/log_file_report.h"

#include <string>
#include <utility>

namespace golden {
namespace {

std::string result_text(const TestEntry& entry, const TestOutcome& outcome) {
    switch (outcome.kind) {
        case TestOutcome::Kind::Ok:
            return "ok";
        case TestOutcome::Kind::Failed:
            return "failed";
        case TestOutcome::Kind::FailedWithMessage:
            return "failed: " + outcome.message;
        case TestOutcome::Kind::Ignored:
            return entry.ignore_message ? "ignored: " + *entry.ignore_message : "ignored";
        case TestOutcome::Kind::TimeLimitExceeded:
            break;
    }
    return "failed (time limit exceeded)";
}

}  // namespace

platform::Result<LogFileReport> LogFileReport::create(const std::filesystem::path& path) {
    auto file = platform::OutputFile::create(path);
    if (!file) {
        return file.error();
    }
    return LogFileReport(std::move(file).value());
}

platform::Status LogFileReport::test_listed(const TestListed& event) {
    return file_.write(std::string(event.kind) + " " + event.entry.name + "\n");
}

platform::Status LogFileReport::test_finished(const TestFinished& event) {
    // Each piece goes to the file on its own, so the log is complete up to the last reported test
    // even if the run ends between two writes.
    GOLDEN_TRY(file_.write(result_text(event.entry, event.outcome) + " " + event.entry.name));
    if (event.elapsed) {
        GOLDEN_TRY(file_.write(" <" + format_test_time(*event.elapsed) + ">"));
    }
    return file_.write("\n");
}

}  // namespace golden
