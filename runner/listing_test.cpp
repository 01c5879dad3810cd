#include "runner/listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace golden {
namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Points the process's standard output at a file for the life of the object, so the listing's
// real output can be compared byte for byte.
class RedirectedStandardOutput {
public:
    explicit RedirectedStandardOutput(const std::filesystem::path& target)
        : saved_(::dup(STDOUT_FILENO)) {
        const int descriptor = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(descriptor, STDOUT_FILENO);
        ::close(descriptor);
    }
    ~RedirectedStandardOutput() {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    RedirectedStandardOutput(const RedirectedStandardOutput&) = delete;
    RedirectedStandardOutput& operator=(const RedirectedStandardOutput&) = delete;

private:
    int saved_;
};

class Listing : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() /
                     ("listing_test_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory_);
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
    void TearDown() override { std::filesystem::remove_all(directory_); }

    // Lists with standard output captured; returns what was printed.
    std::string list(const RunOptions& options, platform::Status* status = nullptr) {
        const auto output = directory_ / "stdout";
        {
            RedirectedStandardOutput redirect(output);
            platform::Status listed = list_cases(options, entries_);
            if (status != nullptr) {
                *status = listed;
            } else {
                EXPECT_TRUE(listed.ok()) << listed.error().diagnostic();
            }
        }
        return read_text(output);
    }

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
    ::setenv("GOLDEN_TEST_THREADS", "not a number", 1);
    RunOptions options;
    options.shuffle_seed = 1;
    options.shuffle = true;
    EXPECT_EQ(list(options), "alpha: test\nbeta: test\ngamma: test\n\n3 tests, 0 benchmarks\n");
    ::unsetenv("GOLDEN_TEST_THREADS");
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

TEST_F(Listing, AFullStandardOutputIsAnOutputError) {
    RedirectedStandardOutput redirect("/dev/full");
    platform::Status status = list_cases({}, entries_);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().diagnostic(), "Os { code: 28, kind: StorageFull, message: \"No space left on device\" }");
}

}  // namespace
}  // namespace golden
