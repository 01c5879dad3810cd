#include "runner/summary.h"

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

platform::Result<RunSummary> RunSummary::create(const std::optional<std::string>& logfile, bool show_output) {
    RunSummary summary;
    summary.show_output = show_output;
    if (logfile) {
        auto file = platform::OutputFile::create(*logfile);
        if (!file) {
            return file.error();
        }
        summary.log_file.emplace(std::move(file).value());
    }
    return summary;
}

platform::Status RunSummary::log_result(const TestEntry& entry, const TestOutcome& outcome,
                                        const std::optional<Duration>& elapsed) {
    if (!log_file) {
        return {};
    }
    // Each piece goes to the file on its own, so the log is complete up to the last reported test
    // even if the run ends between two writes.
    if (auto status = log_file->write(result_text(entry, outcome) + " " + entry.name); !status) {
        return status;
    }
    if (elapsed) {
        if (auto status = log_file->write(" <" + format_test_time(*elapsed) + ">"); !status) {
            return status;
        }
    }
    return log_file->write("\n");
}

platform::Status RunSummary::log_listed(const TestEntry& entry, std::string_view kind) {
    if (!log_file) {
        return {};
    }
    return log_file->write(std::string(kind) + " " + entry.name + "\n");
}

void RunSummary::count_result(const TestEntry& entry, const TestOutcome& outcome, std::string captured) {
    switch (outcome.kind) {
        case TestOutcome::Kind::Ok:
            ++passed;
            successes.emplace_back(entry, std::move(captured));
            return;
        case TestOutcome::Kind::Failed:
            ++failed;
            failures.emplace_back(entry, std::move(captured));
            return;
        case TestOutcome::Kind::FailedWithMessage:
            ++failed;
            failures.emplace_back(entry, std::move(captured) + "note: " + outcome.message);
            return;
        case TestOutcome::Kind::Ignored:
            ++ignored;
            ignores.emplace_back(entry, std::move(captured));
            return;
        case TestOutcome::Kind::TimeLimitExceeded:
            ++failed;
            time_limit_failures.emplace_back(entry, std::move(captured));
            return;
    }
}

}  // namespace golden
