#include "runner/summary.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/temp_dir.h"

namespace golden {
namespace {

using std::chrono::milliseconds;

TestEntry entry_named(std::string name, std::optional<std::string> ignore_message = std::nullopt) {
    TestEntry entry;
    entry.name = std::move(name);
    entry.ignore_message = std::move(ignore_message);
    entry.test_type = TestType::integration_test;
    return entry;
}

class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        auto dir = platform::TempDir::create();
        ASSERT_TRUE(dir.ok());
        dir_.emplace(std::move(dir).value());
        path_ = (dir_->path() / "run.log").string();
    }

    RunSummary open_summary() {
        auto summary = RunSummary::create(path_, false);
        EXPECT_TRUE(summary.ok());
        return std::move(summary).value();
    }

    std::string contents() const {
        auto bytes = platform::read_file(path_);
        EXPECT_TRUE(bytes.ok());
        return bytes.ok() ? bytes.value() : std::string();
    }

    std::optional<platform::TempDir> dir_;
    std::string path_;
};

TEST_F(LogFile, OneLinePerResultWithAndWithoutTime) {
    struct Row {
        TestEntry entry;
        TestOutcome outcome;
        std::optional<Duration> elapsed;
        const char* line;
    };
    const Row rows[] = {
        {entry_named("golden_setup"), TestOutcome::ok(), {}, "ok golden_setup\n"},
        {entry_named("golden_setup"), TestOutcome::ok(), milliseconds(734), "ok golden_setup <0.734s>\n"},
        {entry_named("golden_deliver"), TestOutcome::failed(), {}, "failed golden_deliver\n"},
        {entry_named("golden_deliver"),
         TestOutcome::failed_with_message("panicked after reporting success"),
         {},
         "failed: panicked after reporting success golden_deliver\n"},
        {entry_named("golden_deliver"), TestOutcome::failed_with_message("two\nlines"), milliseconds(2),
         "failed: two\nlines golden_deliver <0.002s>\n"},
        {entry_named("golden_list_empty"), TestOutcome::ignored(), {}, "ignored golden_list_empty\n"},
        {entry_named("golden_list_empty", "slow"), TestOutcome::ignored(), {}, "ignored: slow golden_list_empty\n"},
        {entry_named("golden_stop_all"), TestOutcome::time_limit_exceeded(), milliseconds(1500),
         "failed (time limit exceeded) golden_stop_all <1.500s>\n"},
    };
    RunSummary summary = open_summary();
    std::string expected;
    for (const auto& row : rows) {
        ASSERT_TRUE(summary.log_result(row.entry, row.outcome, row.elapsed).ok());
        expected += row.line;
        // Written straight through: every line is in the file as soon as it is logged.
        EXPECT_EQ(contents(), expected);
    }
    ASSERT_TRUE(summary.log_listed(entry_named("golden_setup"), "test").ok());
    EXPECT_EQ(contents(), expected + "test golden_setup\n");
}

TEST_F(LogFile, AnExistingFileIsEmptiedAtCreation) {
    ASSERT_TRUE(platform::write_file(path_, "old contents\n").ok());
    RunSummary summary = open_summary();
    EXPECT_EQ(contents(), "");
}

TEST_F(LogFile, MissingDirectoryIsAnError) {
    EXPECT_FALSE(RunSummary::create((dir_->path() / "missing" / "run.log").string(), false).ok());
}

TEST(RunSummaryWithoutLog, LoggingDoesNothingAndSucceeds) {
    auto summary = RunSummary::create(std::nullopt, true);
    ASSERT_TRUE(summary.ok());
    EXPECT_TRUE(summary.value().show_output);
    EXPECT_FALSE(summary.value().log_file.has_value());
    EXPECT_TRUE(summary.value().log_result(entry_named("a"), TestOutcome::ok(), milliseconds(1)).ok());
    EXPECT_TRUE(summary.value().log_listed(entry_named("a"), "test").ok());
}

TEST(CountResult, CountersListsAndTheNoteSuffix) {
    auto created = RunSummary::create(std::nullopt, false);
    ASSERT_TRUE(created.ok());
    RunSummary summary = std::move(created).value();
    summary.total = 6;
    summary.count_result(entry_named("a"), TestOutcome::ok(), "out a");
    summary.count_result(entry_named("b"), TestOutcome::failed(), "out b");
    summary.count_result(entry_named("c"), TestOutcome::failed_with_message("panicked after reporting success"),
                         "out c\n");
    summary.count_result(entry_named("d"), TestOutcome::ignored(), "");
    summary.count_result(entry_named("e"), TestOutcome::time_limit_exceeded(), "out e");
    summary.count_result(entry_named("f"), TestOutcome::failed_with_message("m"), "");

    EXPECT_EQ(summary.passed, 1u);
    EXPECT_EQ(summary.failed, 4u);
    EXPECT_EQ(summary.ignored, 1u);
    EXPECT_EQ(summary.passed + summary.failed + summary.ignored + summary.measured, summary.total);
    EXPECT_EQ(summary.failed, summary.failures.size() + summary.time_limit_failures.size());
    EXPECT_FALSE(summary.verdict());

    ASSERT_EQ(summary.failures.size(), 3u);
    EXPECT_EQ(summary.failures[0].first.name, "b");
    EXPECT_EQ(summary.failures[0].second, "out b");
    EXPECT_EQ(summary.failures[1].first.name, "c");
    EXPECT_EQ(summary.failures[1].second, "out c\nnote: panicked after reporting success");
    EXPECT_EQ(summary.failures[2].second, "note: m");
    ASSERT_EQ(summary.time_limit_failures.size(), 1u);
    EXPECT_EQ(summary.time_limit_failures[0].first.name, "e");
    EXPECT_EQ(summary.time_limit_failures[0].second, "out e");
    ASSERT_EQ(summary.successes.size(), 1u);
    EXPECT_EQ(summary.successes[0].second, "out a");
    ASSERT_EQ(summary.ignores.size(), 1u);
    EXPECT_EQ(summary.ignores[0].first.name, "d");
}

TEST(CountResult, VerdictHoldsWhileNothingFailed) {
    auto created = RunSummary::create(std::nullopt, false);
    ASSERT_TRUE(created.ok());
    RunSummary summary = std::move(created).value();
    EXPECT_TRUE(summary.verdict());
    summary.count_result(entry_named("a"), TestOutcome::ok(), "");
    summary.count_result(entry_named("b"), TestOutcome::ignored(), "");
    EXPECT_TRUE(summary.verdict());
    summary.count_result(entry_named("c"), TestOutcome::time_limit_exceeded(), "");
    EXPECT_FALSE(summary.verdict());
}

}  // namespace
}  // namespace golden
