#include "reports/junit_file_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/temp_dir.h"
#include "reports/json_report.h"
#include "reports/report_test_support.h"

namespace golden {
namespace {

namespace fs = std::filesystem;
using testing_support::entry_named;
using testing_support::SharedStringStream;

platform::EnvLookup environment(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(std::string(name));
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

class JunitFileReport : public ::testing::Test {
protected:
    // A JSON report stands in for the console: its lines show which events it got.
    std::unique_ptr<RunReport> console() {
        return std::make_unique<JsonReport>(std::make_unique<SharedStringStream>(console_text_));
    }

    std::unique_ptr<RunReport> with_file(const fs::path& path) {
        auto report = with_junit_file(console(), environment({{"XML_OUTPUT_FILE", path.string()}}));
        EXPECT_TRUE(report) << (report ? "" : report.error().diagnostic());
        return report ? std::move(report).value() : nullptr;
    }

    // One passing and one failing test.
    platform::Result<bool> run(RunReport& report) {
        RunSummary summary;
        summary.total = 2;
        if (auto started = report.run_started({2, std::nullopt}); !started) {
            return started.error();
        }
        if (auto ok = report.test_finished(
                {.entry = entry_named("golden_setup"), .outcome = TestOutcome::ok(), .summary_before = summary});
            !ok) {
            return ok.error();
        }
        summary.passed = 1;
        if (auto failed = report.test_finished(
                {.entry = entry_named("golden_deliver"), .outcome = TestOutcome::failed(), .summary_before = summary});
            !failed) {
            return failed.error();
        }
        summary.failed = 1;
        return report.run_finished({summary});
    }

    platform::TempDir dir_ = platform::TempDir::create().value();
    std::string console_text_;
};

constexpr std::string_view kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" "
    "errors=\"0\" failures=\"1\" tests=\"2\" skipped=\"0\" ><testcase classname=\"integration\" name=\"golden_setup\" "
    "time=\"0\"/><testcase classname=\"integration\" name=\"golden_deliver\" time=\"0\"><failure type=\"assert\"/>"
    "</testcase><system-out/><system-err/></testsuite></testsuites>\n";

TEST_F(JunitFileReport, UnsetOrEmptyVariableLeavesTheConsoleReportAlone) {
    for (const auto& variables : {std::map<std::string, std::string>{}, {{"XML_OUTPUT_FILE", ""}}}) {
        std::unique_ptr<RunReport> original = console();
        RunReport* const address = original.get();
        auto report = with_junit_file(std::move(original), environment(variables));
        ASSERT_TRUE(report);
        EXPECT_EQ(report.value().get(), address);
    }
}

TEST_F(JunitFileReport, FileGetsTheDocumentWhileTheConsoleShowsItsOwnFormat) {
    const fs::path path = dir_.path() / "results.xml";
    auto report = with_file(path);
    ASSERT_TRUE(report);
    const platform::Result<bool> verdict = run(*report);
    report.reset();

    ASSERT_TRUE(verdict);
    EXPECT_FALSE(verdict.value());
    EXPECT_EQ(platform::read_file(path).value(), kDocument);
    EXPECT_EQ(console_text_.substr(0, console_text_.find('\n') + 1),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2 }\n");
    EXPECT_NE(console_text_.find("\"event\": \"failed\", \"passed\": 1, \"failed\": 1"), std::string::npos);
}

TEST_F(JunitFileReport, ExistingFileIsReplaced) {
    const fs::path path = dir_.path() / "results.xml";
    ASSERT_TRUE(platform::write_file(path, std::string(4096, 'x')));
    auto report = with_file(path);
    ASSERT_TRUE(report);
    ASSERT_TRUE(run(*report));

    EXPECT_EQ(platform::read_file(path).value(), kDocument);
}

TEST_F(JunitFileReport, FileInAMissingDirectoryIsAnErrorNamingVariableAndPath) {
    const fs::path path = dir_.path() / "missing" / "results.xml";
    auto report = with_junit_file(console(), environment({{"XML_OUTPUT_FILE", path.string()}}));

    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().kind(), platform::ErrorKind::NotFound);
    // The reason is the system's own text, as creating the file directly gives it.
    EXPECT_EQ(report.error().message(), "cannot create XML_OUTPUT_FILE `" + path.string() +
                                            "`: " + platform::OutputFile::create(path).error().message());
    EXPECT_FALSE(fs::exists(path.parent_path()));
}

TEST_F(JunitFileReport, FailedWriteIsAnErrorNamingVariableAndPath) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no device that is always full";
    }
    auto report = with_file("/dev/full");
    ASSERT_TRUE(report);
    const platform::Result<bool> verdict = run(*report);

    ASSERT_FALSE(verdict);
    EXPECT_EQ(verdict.error().kind(), platform::ErrorKind::StorageFull);
    EXPECT_EQ(verdict.error().message(),
              "cannot write XML_OUTPUT_FILE `/dev/full`: No space left on device (os error 28)");
    // The console had the event before the file failed on it.
    EXPECT_EQ(console_text_, "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2 }\n");
}

}  // namespace
}  // namespace golden
