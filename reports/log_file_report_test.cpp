/*
 * Checks the log file report against real files in a temporary directory. The fixture makes a
 * fresh directory and path before each test, open_log creates the report there, and contents reads
 * the file back through a separate call while the report is still open. The tests cover the exact
 * text of results and listed entries, the emptying of a file that already exists, and the error
 * when the file cannot be created.
 */
#include "reports/log_file_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/temp_dir.h"
#include "reports/report_test_support.h"

namespace golden {
namespace {

using std::chrono::milliseconds;

using testing_support::entry_named;

TestEntry ignored_entry(std::string name, std::string ignore_message) {
    TestEntry entry = entry_named(std::move(name));
    entry.ignore_message = std::move(ignore_message);
    return entry;
}

class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        auto dir = platform::TempDir::create();
        ASSERT_TRUE(dir.ok());
        dir_.emplace(std::move(dir).value());
        path_ = dir_->path() / "run.log";
    }

    // Uses EXPECT because gtest's ASSERT macros return without a value, which a function returning
    // a report cannot do.
    LogFileReport open_log() {
        auto log = LogFileReport::create(path_);
        EXPECT_TRUE(log.ok());
        return std::move(log).value();
    }

    std::string contents() const {
        auto bytes = platform::read_file(path_);
        EXPECT_TRUE(bytes.ok());
        // EXPECT_TRUE above lets execution continue, so a failed read has to be kept away from
        // value() here; it yields an empty string instead.
        return bytes.ok() ? bytes.value() : std::string();
    }

    // Optional because the directory comes from a create() that can fail, so it is filled in SetUp
    // rather than when the fixture is constructed.
    std::optional<platform::TempDir> dir_;
    std::filesystem::path path_;
};

TEST_F(LogFile, OneLinePerResultWithAndWithoutTimeThenListedEntries) {
    struct Row {
        TestEntry entry;
        TestOutcome outcome;
        std::optional<Duration> elapsed;
        const char* line;
    };
    // An empty elapsed must leave out the whole time suffix, while 734 ms gives " <0.734s>" and
    // 1500 ms gives " <1.500s>". The "two\nlines" row pins that a message is written unescaped, so
    // one result can span two lines of the file.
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
        {ignored_entry("golden_list_empty", "slow"), TestOutcome::ignored(), {}, "ignored: slow golden_list_empty\n"},
        {entry_named("golden_stop_all"), TestOutcome::time_limit_exceeded(), milliseconds(1500),
         "failed (time limit exceeded) golden_stop_all <1.500s>\n"},
    };
    LogFileReport log = open_log();
    std::string expected;
    for (const auto& row : rows) {
        ASSERT_TRUE(log.test_finished({.entry = row.entry, .outcome = row.outcome, .elapsed = row.elapsed}).ok());
        expected += row.line;
        // Written straight through: every line is in the file as soon as it is logged.
        EXPECT_EQ(contents(), expected);
    }
    ASSERT_TRUE(log.test_listed({entry_named("golden_setup"), "test"}).ok());
    EXPECT_EQ(contents(), expected + "test golden_setup\n");
}

TEST_F(LogFile, AnExistingFileIsEmptiedAtCreation) {
    ASSERT_TRUE(platform::write_file(path_, "old contents\n").ok());
    LogFileReport log = open_log();
    // Read before any event is logged, so the emptying can only come from create().
    EXPECT_EQ(contents(), "");
}

TEST_F(LogFile, MissingDirectoryIsAnError) {
    // Nothing makes the "missing" directory, so this also pins that create() does not add parent
    // directories.
    EXPECT_FALSE(LogFileReport::create(dir_->path() / "missing" / "run.log").ok());
}

}  // namespace
}  // namespace golden
