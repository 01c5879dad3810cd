/*
 * Drives the JUnit results report with hand-made run events and compares the XML it leaves, nearly
 * everywhere as a whole document. One fixture goes through the environment lookup to a real file
 * in a temporary directory, next to a JSON report that plays the console; the other writes to a
 * string owned by the fixture, so the text can be read after the report is gone. Start time and
 * host name are masked before comparing, since they vary by run and machine. The early-end tests
 * call platform::run_abnormal_end_tasks themselves, which completes a document whose run never
 * reached run_finished.
 */
#include "reports/junit_file_report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/abnormal_end.h"
#include "platform/files.h"
#include "platform/temp_dir.h"
#include "platform/testing_full_device.h"
#include "reports/json_report.h"
#include "reports/multi_report.h"
#include "reports/report_test_support.h"
#include "runner/env_testing.h"

namespace golden {
namespace {

namespace fs = std::filesystem;
using testing_support::entry_named;
using testing_support::env_of;
using testing_support::SharedStringStream;

class JunitFileReport : public ::testing::Test {
protected:
    // A JSON report stands in for the console: its lines show which events it got.
    std::unique_ptr<RunReport> console() {
        return std::make_unique<JsonReport>(std::make_unique<SharedStringStream>(console_text_), false);
    }

    // The console's report, then the results file's, as a run has them.
    std::unique_ptr<RunReport> with_file(const fs::path& path) {
        // The path travels through the variable lookup rather than straight to a constructor, so a
        // test using this helper also covers reading the variable and opening the file.
        auto file = junit_results_file(env_of({{"XML_OUTPUT_FILE", path.string()}}), false);
        EXPECT_TRUE(file) << (file ? "" : file.error().diagnostic());
        // An ASSERT macro returns without a value and cannot stand in a function that returns a
        // pointer. The null returned here makes the caller's ASSERT_TRUE(report) stop the test
        // instead.
        if (!file) {
            return nullptr;
        }
        std::vector<std::unique_ptr<RunReport>> reports;
        // The console must come first: FailedWriteIsAnErrorNamingVariableAndPath expects its line
        // to be there although the file fails on the same event.
        reports.push_back(console());
        reports.push_back(std::move(file).value());
        return std::make_unique<MultiReport>(std::move(reports));
    }

    // One passing and one failing test.
    platform::Status run(RunReport& report) {
        RunSummary summary;
        summary.total = 2;
        // GOLDEN_TRY returns the first failed status to the caller, so when the file cannot take
        // the start of the document no later event is sent to either report.
        GOLDEN_TRY(report.run_started({2, std::nullopt}));
        // Neither test has a measured time and the summary has no run time, which is why kDocument
        // says time="0" throughout. No test_started is sent either: a result must be accepted
        // without one.
        GOLDEN_TRY(report.test_finished({.entry = entry_named("golden_setup"), .outcome = TestOutcome::ok()}));
        summary.passed = 1;
        GOLDEN_TRY(report.test_finished({.entry = entry_named("golden_deliver"), .outcome = TestOutcome::failed()}));
        summary.failed = 1;
        return report.run_finished({summary});
    }

    platform::TempDir dir_ = platform::TempDir::create().value();
    // The console's stream writes here, so the text stays readable after a test has reset the
    // report.
    std::string console_text_;
};

// The document of run(): the start time and the host name vary, everything else is fixed.
constexpr std::string_view kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<testsuites name=\"golden_vell\" tests=\"2\" failures=\"1\" errors=\"0\" skipped=\"0\" time=\"0\">\n"
    "<testsuite name=\"golden_vell\" package=\"golden_vell\" id=\"0\" tests=\"2\" failures=\"1\" errors=\"0\" "
    "skipped=\"0\" time=\"0\" timestamp=\"STARTED\" hostname=\"HOST\">\n"
    "<testcase classname=\"integration\" name=\"golden_setup\" time=\"0\"/>\n"
    "<testcase classname=\"integration\" name=\"golden_deliver\" time=\"0\">"
    "<failure message=\"test failed\" type=\"assert\"><![CDATA[]]></failure></testcase>\n"
    "<system-out/>\n<system-err/>\n</testsuite>\n</testsuites>\n";

// Replaces the two parts that vary. The timestamp pattern demands the full form, as in
// 2026-12-16T05:03:07; a start with a fraction or a zone would stay unmasked and fail the
// comparison.
std::string masked(const std::string& document) {
    std::string text =
        std::regex_replace(document, std::regex(R"(timestamp="[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}")"),
                           "timestamp=\"STARTED\"");
    // At least one character is required, so an empty host name is left as it is and fails the
    // comparison. The match ends at the next quote, which an escaped host name cannot contain.
    return std::regex_replace(text, std::regex(R"(hostname="[^"]+")"), "hostname=\"HOST\"");
}

TEST_F(JunitFileReport, UnsetOrEmptyVariableAsksForNoFile) {
    // The first element names the map type, which lets the second be a bare braced list: one
    // lookup lacks the variable, the other has it set to nothing.
    for (const auto& variables : {std::map<std::string, std::string>{}, {{"XML_OUTPUT_FILE", ""}}}) {
        auto report = junit_results_file(env_of(variables), false);
        ASSERT_TRUE(report);
        // A successful result holding a null pointer means that no file was asked for. Callers
        // have to test the pointer as well as the result before using the report.
        EXPECT_EQ(report.value(), nullptr);
    }
}

TEST_F(JunitFileReport, FileGetsTheDocumentWhileTheConsoleShowsItsOwnFormat) {
    const fs::path path = dir_.path() / "results.xml";
    auto report = with_file(path);
    ASSERT_TRUE(report);
    const platform::Status ran = run(*report);
    // The status is kept and asserted after the report is destroyed, so both texts are examined as
    // they stand once the run's reports are gone.
    report.reset();

    ASSERT_TRUE(ran);
    EXPECT_EQ(masked(platform::read_file(path).value()), kDocument);
    // Takes the first line with its line feed. Without any line feed, npos + 1 wraps to 0 and the
    // empty text fails the comparison.
    EXPECT_EQ(console_text_.substr(0, console_text_.find('\n') + 1),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2 }\n");
    EXPECT_NE(console_text_.find("\"event\": \"failed\", \"passed\": 1, \"failed\": 1"), std::string::npos);
}

TEST_F(JunitFileReport, ExistingFileIsReplaced) {
    const fs::path path = dir_.path() / "results.xml";
    // The old content is longer than the new document, so a file opened without truncation would
    // end in leftover x characters.
    ASSERT_TRUE(platform::write_file(path, std::string(4096, 'x')));
    auto report = with_file(path);
    ASSERT_TRUE(report);
    ASSERT_TRUE(run(*report));

    // The report is still alive here, so the whole document has to be in the file once
    // run_finished returns, not only after destruction.
    EXPECT_EQ(masked(platform::read_file(path).value()), kDocument);
}

TEST_F(JunitFileReport, FileInAMissingDirectoryIsAnErrorNamingVariableAndPath) {
    const fs::path path = dir_.path() / "missing" / "results.xml";
    auto report = junit_results_file(env_of({{"XML_OUTPUT_FILE", path.string()}}), false);

    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().kind(), platform::ErrorKind::NotFound);
    // The reason is the system's own text, as creating the file directly gives it.
    EXPECT_EQ(report.error().message(), "cannot create XML_OUTPUT_FILE `" + path.string() +
                                            "`: " + platform::OutputFile::create(path).error().message());
    // Two attempts to create the file have been made by now, the report's and the direct one
    // above; neither may have created the missing directory.
    EXPECT_FALSE(fs::exists(path.parent_path()));
}

TEST_F(JunitFileReport, FailedWriteIsAnErrorNamingVariableAndPath) {
    const testing_support::FullDevice full;
    if (full.path().empty()) {
        GTEST_SKIP() << "no device that is always full";
    }
    // Opening a full device succeeds; the error appears only when something is written, so it
    // comes out of run() below and not out of with_file.
    auto report = with_file(full.path());
    ASSERT_TRUE(report);
    const platform::Status ran = run(*report);

    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().kind(), platform::ErrorKind::StorageFull);
    EXPECT_EQ(ran.error().message(),
              "cannot write XML_OUTPUT_FILE `" + full.path().string() + "`: No space left on device (os error 28)");
    // The console had the event before the file failed on it.
    EXPECT_EQ(console_text_, "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2 }\n");
}

TEST(JunitResultsFile, StartIsUtcInWholeSeconds) {
    using namespace std::chrono;
    EXPECT_EQ(iso8601_utc(system_clock::time_point{}), "1970-01-01T00:00:00");
    // The fraction is dropped, not rounded: 7.999 seconds gives 07, where rounding would give 08.
    EXPECT_EQ(
        iso8601_utc(sys_days{year{2026} / December / 16} + hours{5} + minutes{3} + seconds{7} + milliseconds{999}),
        "2026-12-16T05:03:07");
    // The last second of a leap day must stay on 29 February and not roll over into March.
    EXPECT_EQ(iso8601_utc(sys_days{year{2024} / February / 29} + hours{23} + minutes{59} + seconds{59}),
              "2024-02-29T23:59:59");
}

TEST(JunitResultsFile, FailureMessageIsTheFirstLineOfTheReportsMessage) {
    // `reported` is the message of the test body's own failure report. Nullopt means there was no
    // report at all, which differs from a report with an empty message: the first gives "test
    // failed", the second an empty message.
    struct MessageCase {
        TestOutcome outcome;
        std::optional<std::string_view> reported;
        std::string message;
    };
    // The rows also fix the precedence: a message carried by the outcome wins over the reported
    // one, so "first\nsecond" with "the body's own" gives "first". The outcome's message is cut at
    // its first line feed too.
    const std::vector<MessageCase> cases = {
        {TestOutcome::failed(), "assertion `left == right` failed: exit code mismatch for setup\n  left: 0\n right: 7",
         "assertion `left == right` failed: exit code mismatch for setup"},
        {TestOutcome::failed(), "one line", "one line"},
        {TestOutcome::failed(), "", ""},
        {TestOutcome::failed(), std::nullopt, "test failed"},
        {TestOutcome::failed_with_message("panicked after reporting success"), std::nullopt,
         "panicked after reporting success"},
        {TestOutcome::failed_with_message("first\nsecond"), "the body's own", "first"},
        {TestOutcome::time_limit_exceeded(), std::nullopt, "time limit exceeded"},
    };
    for (const MessageCase& test : cases) {
        std::optional<TestFailure> failure;
        if (test.reported) {
            // The position is the same for each reported failure and appears in no expected
            // message: only the text of the report counts.
            failure = TestFailure{*test.reported, SourcePosition{"tests/golden_vell.cpp", 3, 5}};
        }
        EXPECT_EQ(failure_message(test.outcome, failure), test.message) << test.message;
    }
}

// Measured times, the whole captured output of a failure, an ignored case as a skipped one, and
// XML that must be escaped in attributes and in the text.
TEST(JunitResultsFile, DocumentCarriesTimesMessagesOutputAndSkippedCases) {
    std::string text;
    // The ampersand in the host name tests escaping, but masked() hides the whole attribute, so it
    // is checked separately on the raw text at the end.
    JunitResultsFileReport report(std::make_unique<SharedStringStream>(text), "build-host & co", false);
    RunSummary summary;
    summary.total = 3;
    summary.run_time = std::chrono::milliseconds(1500);
    ASSERT_TRUE(report.run_started({3, std::nullopt}));
    // 250 ms becomes time="0.25". The captured text must not appear, because the test passed and
    // show_output is false; the element closes itself.
    ASSERT_TRUE(report.test_finished({.entry = entry_named("golden_setup"),
                                      .outcome = TestOutcome::ok(),
                                      .measured = std::chrono::milliseconds(250),
                                      .captured = make_captured_output("not shown")}));
    TestEntry ignored = entry_named("golden_later");
    ignored.ignore = true;
    ignored.ignore_message = "needs \"x\"";
    ASSERT_TRUE(report.test_finished({.entry = ignored, .outcome = TestOutcome::ignored()}));
    // 1250 microseconds become 0.00125. In the CDATA, each line feed closes the section and stands
    // outside it as &#xA;, and "]]>" is split over two sections, since it would otherwise end the
    // first one early. The byte 0x01, which XML cannot carry, becomes U+FFFD. The final line feed
    // leaves an empty last section. In the message attribute "]]>" stays whole, while "<" turns
    // into &lt;.
    ASSERT_TRUE(report.test_finished(
        {.entry = entry_named("golden_deliver"),
         .outcome = TestOutcome::failed(),
         .measured = std::chrono::microseconds(1250),
         .captured = make_captured_output(
             "<hint>\nthread 'golden_deliver' (1) panicked at a.cpp:1:2:\nleft < right ]]> \x01\n"),
         .failure = TestFailure{"left < right ]]> \x01", SourcePosition{"a.cpp", 1, 2}}}));
    summary.passed = 1;
    summary.ignored = 1;
    summary.failed = 1;
    ASSERT_TRUE(report.run_finished({summary}));

    EXPECT_EQ(
        masked(text),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<testsuites name=\"golden_vell\" tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"1\" time=\"1.5\">\n"
        "<testsuite name=\"golden_vell\" package=\"golden_vell\" id=\"0\" tests=\"3\" failures=\"1\" errors=\"0\" "
        "skipped=\"1\" time=\"1.5\" timestamp=\"STARTED\" hostname=\"HOST\">\n"
        "<testcase classname=\"integration\" name=\"golden_setup\" time=\"0.25\"/>\n"
        "<testcase classname=\"integration\" name=\"golden_later\" time=\"0\">"
        "<skipped message=\"needs &quot;x&quot;\"/></testcase>\n"
        "<testcase classname=\"integration\" name=\"golden_deliver\" time=\"0.00125\">"
        "<failure message=\"left &lt; right ]]> \xEF\xBF\xBD\" type=\"assert\">"
        "<![CDATA[<hint>]]>&#xA;<![CDATA[thread 'golden_deliver' (1) panicked at a.cpp:1:2:]]>&#xA;"
        "<![CDATA[left < right ]]]]><![CDATA[> \xEF\xBF\xBD]]>&#xA;<![CDATA[]]></failure></testcase>\n"
        "<system-out/>\n<system-err/>\n</testsuite>\n</testsuites>\n");
    EXPECT_NE(text.find("hostname=\"build-host &amp; co\""), std::string::npos) << text;
}

// ---- A run that ends before its tests do ---------------------------------------------------------

// Three tests planned in this order: the first finishes, the second is still running, the third
// never starts.
class UnfinishedRun : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros need it; a failure in here leaves only this helper,
    // not the test that called it. The second test starts before the first finishes, so two are
    // running at once, and the third is known to the report only from the planned list.
    void start(RunReport& report) {
        ASSERT_TRUE(report.run_started({3, std::nullopt, planned_}));
        ASSERT_TRUE(report.test_started({entries_[0]}));
        ASSERT_TRUE(report.test_started({entries_[1]}));
        ASSERT_TRUE(report.test_finished({.entry = entries_[0], .outcome = first_outcome_}));
    }

    // The document with every time masked: a test still running has run for some time.
    std::string document() const {
        return std::regex_replace(masked(text_), std::regex(R"(time="[0-9.]+")"), "time=\"T\"");
    }

    // Builds the expected text with times already masked. `counts` goes in twice, as <testsuites>
    // and <testsuite> carry the same numbers. `why` also appears twice: in the running test's
    // error and, after "not run: ", in the skipped one's message. `first_element` must bring its
    // own line feed.
    static std::string unfinished_document(std::string_view counts, std::string_view first_element,
                                           std::string_view why) {
        const std::string suite_counts = "tests=\"3\" " + std::string(counts) + " time=\"T\"";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"golden_vell\" " + suite_counts +
               ">\n<testsuite name=\"golden_vell\" package=\"golden_vell\" id=\"0\" " + suite_counts +
               " timestamp=\"STARTED\" hostname=\"HOST\">\n" + std::string(first_element) +
               "<testcase classname=\"integration\" name=\"golden_deliver\" time=\"T\"><error message=\"" +
               std::string(why) +
               " before this test finished\" type=\"interrupted\"/></testcase>\n"
               "<testcase classname=\"integration\" name=\"golden_stop_all\" time=\"T\"><skipped message=\"not run: " +
               std::string(why) + "\"/></testcase>\n<system-out/>\n<system-err/>\n</testsuite>\n</testsuites>\n";
    }

    std::unique_ptr<JunitResultsFileReport> report() {
        return std::make_unique<JunitResultsFileReport>(std::make_unique<SharedStringStream>(text_), "host", false);
    }

    const std::vector<TestEntry> entries_{entry_named("golden_setup"), entry_named("golden_deliver"),
                                          entry_named("golden_stop_all")};
    // Points into entries_, so it has to be declared after it. entries_ is const and cannot
    // reallocate, which keeps the addresses valid for the fixture's life.
    const std::vector<const TestEntry*> planned_{&entries_[0], &entries_[1], &entries_[2]};
    // Read by start(), so a test that wants another outcome must set it before calling that.
    TestOutcome first_outcome_ = TestOutcome::ok();
    std::string text_;
};

constexpr std::string_view kPassedSetup = "<testcase classname=\"integration\" name=\"golden_setup\" time=\"T\"/>\n";

TEST_F(UnfinishedRun, FailFastStopLeavesRunningTestsAsErrorsAndTheOthersSkipped) {
    first_outcome_ = TestOutcome::failed();
    const auto file = report();
    start(*file);
    // The summary knows of one failure only. The error for the running test and the skip for the
    // unstarted one have to come from the report itself, so that 1 + 1 + 1 makes up the total of
    // 3.
    RunSummary summary;
    summary.total = 3;
    summary.failed = 1;
    ASSERT_TRUE(file->run_finished({summary}));

    EXPECT_EQ(document(), unfinished_document(
                              "failures=\"1\" errors=\"1\" skipped=\"1\"",
                              "<testcase classname=\"integration\" name=\"golden_setup\" time=\"T\">"
                              "<failure message=\"test failed\" type=\"assert\"><![CDATA[]]></failure></testcase>\n",
                              "the run stopped at a failure (--fail-fast)"));
    // The document is whole: nothing is left for an abnormal end to add.
    const std::string finished = text_;
    platform::run_abnormal_end_tasks({"SIGTERM"});
    EXPECT_EQ(text_, finished);
}

// The process ends before the run does: the report went without finishing (an output error), or
// is still there (a signal). Either way the abnormal end completes the document, once.
TEST_F(UnfinishedRun, AbnormalEndCompletesTheDocumentNamingWhatEndedTheRun) {
    // An empty `request` stands for an end that no signal or console event caused, and gets the
    // general wording about an error. With `report_kept` false the report is destroyed before the
    // tasks run.
    struct Ending {
        std::string request;
        std::string why;
        bool report_kept;
    };
    for (const Ending& ending : {Ending{"SIGTERM", "the run was ended by SIGTERM", true},
                                 Ending{"Ctrl-C", "the run was ended by Ctrl-C", false},
                                 Ending{"", "the run ended early on an error", false}}) {
        SCOPED_TRACE(ending.why);
        // The three endings share one string; without this the second document would follow the
        // first.
        text_.clear();
        auto file = report();
        start(*file);
        if (!ending.report_kept) {
            // Destroying the report without run_finished must neither write the rest nor drop the
            // task: the next check still finds just the XML declaration.
            file.reset();
        }
        EXPECT_EQ(text_, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

        platform::run_abnormal_end_tasks({ending.request});
        const std::string completed = text_;
        // A second round under another name must change nothing. The raw text is compared below,
        // so even a rewrite that altered only the running test's time would show.
        platform::run_abnormal_end_tasks({"SIGHUP"});

        EXPECT_EQ(document(),
                  unfinished_document("failures=\"0\" errors=\"1\" skipped=\"1\"", kPassedSetup, ending.why));
        EXPECT_EQ(text_, completed);
    }
}

TEST_F(UnfinishedRun, FinishedRunLeavesNothingForAnAbnormalEnd) {
    const auto file = report();
    start(*file);
    ASSERT_TRUE(file->test_finished({.entry = entries_[1], .outcome = TestOutcome::ok()}));
    ASSERT_TRUE(file->test_started({entries_[2]}));
    ASSERT_TRUE(file->test_finished({.entry = entries_[2], .outcome = TestOutcome::ok()}));
    RunSummary summary;
    summary.total = 3;
    summary.passed = 3;
    ASSERT_TRUE(file->run_finished({summary}));
    const std::string finished = text_;

    platform::run_abnormal_end_tasks({"SIGTERM"});
    EXPECT_EQ(text_, finished);
    // Looks for the element: the errors="0" attribute does not match, having no "<" before it.
    EXPECT_EQ(finished.find("<error"), std::string::npos) << finished;
    EXPECT_NE(finished.find("errors=\"0\" skipped=\"0\""), std::string::npos) << finished;
}

// The suite's properties come before its cases, their values escaped as any attribute is (a tab and
// a carriage return as character references, which a reader keeps); a run
// without properties has no element for them.
TEST(JunitResultsFile, PropertiesStandFirstInTheSuite) {
    std::string text;
    JunitResultsFileReport report(std::make_unique<SharedStringStream>(text), "host", false);
    // The value holds each character with its own escape, plus ">", which an attribute may carry
    // and which therefore stays as it is in the expected text.
    const std::vector<RunProperty> properties{{"tool", "/p/\"a\" & <b>\t\r/vell"}, {"tool_source", "default"}};
    RunSummary summary;
    summary.total = 1;
    summary.passed = 1;
    ASSERT_TRUE(report.run_started({.test_count = 1, .shuffle_seed = std::nullopt, .properties = properties}));
    ASSERT_TRUE(report.test_finished({.entry = entry_named("golden_setup"), .outcome = TestOutcome::ok()}));
    ASSERT_TRUE(report.run_finished({summary}));

    EXPECT_EQ(
        masked(text),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<testsuites name=\"golden_vell\" tests=\"1\" failures=\"0\" errors=\"0\" skipped=\"0\" time=\"0\">\n"
        "<testsuite name=\"golden_vell\" package=\"golden_vell\" id=\"0\" tests=\"1\" failures=\"0\" errors=\"0\" "
        "skipped=\"0\" time=\"0\" timestamp=\"STARTED\" hostname=\"HOST\">\n"
        "<properties>\n"
        "<property name=\"tool\" value=\"/p/&quot;a&quot; &amp; &lt;b>&#9;&#13;/vell\"/>\n"
        "<property name=\"tool_source\" value=\"default\"/>\n"
        "</properties>\n"
        "<testcase classname=\"integration\" name=\"golden_setup\" time=\"0\"/>\n"
        "<system-out/>\n<system-err/>\n</testsuite>\n</testsuites>\n");
}

}  // namespace
}  // namespace golden
