#include "runner/listing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/temp_dir.h"
#include "platform/testing.h"

namespace golden {
namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);  // byte for byte: no line-end translation
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class Listing : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = platform::TempDir::create();
        ASSERT_TRUE(made.ok()) << made.error().diagnostic();
        temp_.emplace(std::move(made).value());
        directory_ = temp_->path();
        for (const char* name : {"alpha", "beta", "gamma"}) {
            TestEntry entry;
            entry.name = name;
            entry.body = [ran = ran_] {
                *ran = true;
                return std::optional<std::string>{};
            };
            entries_.push_back(entry);
        }
    }

    // Lists with standard output captured; returns what was printed.
    std::string list(const RunOptions& options, platform::Status* status = nullptr) {
        // The listing's real output, compared byte for byte.
        const auto output = directory_ / "stdout";
        {
            testing_support::RedirectedStandardOutput redirect(output);
            platform::Status listed = list_cases(options, entries_);
            if (status != nullptr) {
                *status = listed;
            } else {
                EXPECT_TRUE(listed.ok()) << listed.error().diagnostic();
            }
        }
        return read_text(output);
    }

    std::optional<platform::TempDir> temp_;
    std::filesystem::path directory_;
    std::vector<TestEntry> entries_;
    std::shared_ptr<std::atomic<bool>> ran_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(Listing, PrettyListsTheSelectionThenTheCounts) {
    EXPECT_EQ(list({}), "alpha: test\nbeta: test\ngamma: test\n\n3 tests, 0 benchmarks\n");

    RunOptions filtered;
    filtered.filters = {"a"};
    filtered.skip = {"gam"};
    EXPECT_EQ(list(filtered), "alpha: test\nbeta: test\n\n2 tests, 0 benchmarks\n");

    RunOptions only_ignored;
    only_ignored.ignored_mode = IgnoredMode::Only;
    EXPECT_EQ(list(only_ignored), "0 tests, 0 benchmarks\n");
    EXPECT_FALSE(*ran_);
}

TEST_F(Listing, TerseAndJunitFormats) {
    RunOptions terse;
    terse.format = ReportFormat::Terse;
    EXPECT_EQ(list(terse), "alpha: test\nbeta: test\ngamma: test\n");

    RunOptions junit;
    junit.format = ReportFormat::Junit;
    EXPECT_EQ(list(junit), "alpha: test\nbeta: test\ngamma: test\n\n3 tests, 0 benchmarks\n");
}

TEST_F(Listing, NeverShufflesNorReadsTheThreadCount) {
    testing_support::set_env_var("GOLDEN_TEST_THREADS", "not a number");
    RunOptions options;
    options.shuffle_seed = 1;
    options.shuffle = true;
    EXPECT_EQ(list(options), "alpha: test\nbeta: test\ngamma: test\n\n3 tests, 0 benchmarks\n");
    testing_support::set_env_var("GOLDEN_TEST_THREADS", std::nullopt);
}

TEST_F(Listing, LogFileGetsOneLinePerListedEntry) {
    RunOptions options;
    options.logfile = (directory_ / "list.log").string();
    std::ofstream(directory_ / "list.log") << "old contents\n";
    EXPECT_EQ(list(options), "alpha: test\nbeta: test\ngamma: test\n\n3 tests, 0 benchmarks\n");
    EXPECT_EQ(read_text(directory_ / "list.log"), "test alpha\ntest beta\ntest gamma\n");
}

TEST_F(Listing, ALogFileThatCannotBeCreatedFailsBeforeAnyOutput) {
    RunOptions options;
    options.logfile = (directory_ / "missing" / "list.log").string();
    platform::Status status;
    EXPECT_EQ(list(options, &status), "");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind(), platform::ErrorKind::NotFound);
}

}  // namespace
}  // namespace golden
