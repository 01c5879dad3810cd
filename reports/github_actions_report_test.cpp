/*
 * Feeds hand-built events to the GitHub Actions report and compares the text that comes out. The
 * annotations go to a string and the step summary to a file in a temporary directory, so both
 * outputs can be read back after the run. The expected strings are written out whole or built line
 * by line, which pins escaping, cut points and the count of bytes left out. Cases that need no
 * events call the factory or annotation_message directly.
 */
#include "reports/github_actions_report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/temp_dir.h"
#include "reports/report_test_support.h"
#include "runner/env_testing.h"

namespace golden {
namespace {

using namespace std::chrono_literals;
using testing_support::SharedStringStream;

// The column is 13 on purpose: the failures below that carry their own position use column 5, so
// an expected annotation shows whether the place came from the case or from the failing check.
TestEntry golden_case(std::string name, std::size_t line) {
    TestEntry entry = testing_support::entry_named(std::move(name));
    entry.source_file = "tests/golden_vell.cpp";
    entry.start_line = line;
    entry.start_col = 13;
    return entry;
}

using testing_support::env_of;

// Only the exact value "true" turns the report on. A summary path alone, "false" and "1" all give
// a null report.
TEST(GithubActions, NothingOutsideGithubActions) {
    for (const auto& variables :
         std::vector<std::map<std::string, std::string>>{{},
                                                         {{"GITHUB_STEP_SUMMARY", "/tmp/summary.md"}},
                                                         {{"GITHUB_ACTIONS", "false"}},
                                                         {{"GITHUB_ACTIONS", "1"}}}) {
        EXPECT_EQ(github_actions_report(env_of(variables)), nullptr);
    }
    EXPECT_NE(github_actions_report(env_of({{"GITHUB_ACTIONS", "true"}})), nullptr);
}

// A failing run: an annotation per failure at its failing check (or at the case, for a failure the
// runner decided on), and the run's table appended to what the summary file already held.
TEST(GithubActions, AnnotatesEachFailureAndAppendsTheRunsTable) {
    const platform::TempDir dir = platform::TempDir::create().value();
    const auto summary_path = dir.path() / "step_summary.md";
    // Text already in the file proves that the table is appended: truncating the file would lose
    // this first line.
    ASSERT_TRUE(platform::write_file(summary_path, "written by an earlier step\n"));
    std::string annotations;
    // The stream writes into this string, which therefore has to outlive the report and is read
    // once the events are in.
    GithubActionsReport report(std::make_unique<SharedStringStream>(annotations), summary_path);

    // A pass gives a table row with an empty failure cell and no annotation, and its captured
    // output appears in neither.
    ASSERT_TRUE(report.test_finished({.entry = golden_case("golden_setup", 10),
                                      .outcome = TestOutcome::ok(),
                                      .measured = 250ms,
                                      .captured = make_captured_output("passed output")}));
    // The failure's position, 24:5, differs from the case's, 20:13, and has to win. The message
    // holds a percent sign, a pipe, backticks and line breaks, because the annotation and the
    // table escape different characters.
    ASSERT_TRUE(report.test_finished(
        {.entry = golden_case("golden_deliver", 20),
         .outcome = TestOutcome::failed(),
         .measured = 1500ms,
         .captured = make_captured_output("the report"),
         .failure = TestFailure{"assertion `left == right` failed: exit code | 50%\n  left: 0\n right: 1",
                                SourcePosition{"tests/golden_vell.cpp", 24, 5}}}));
    TestEntry later = golden_case("golden_later", 30);
    later.ignore = true;
    // No time is given, so the row shows 0 s. An ignored test is listed in the table but is no
    // failure, hence no annotation.
    ASSERT_TRUE(report.test_finished({.entry = later, .outcome = TestOutcome::ignored()}));
    // There is no TestFailure here, so the annotation falls back to the runner's words and to the
    // case's own position, 40:13.
    ASSERT_TRUE(report.test_finished(
        {.entry = golden_case("golden_slow", 40), .outcome = TestOutcome::time_limit_exceeded(), .measured = 2s}));
    // The heading prints these counts as given; the report does not count the events it saw.
    RunSummary summary;
    summary.total = 4;
    summary.passed = 1;
    summary.failed = 2;
    summary.ignored = 1;
    summary.filtered_out = 5;
    summary.run_time = 3750ms;
    ASSERT_TRUE(report.run_finished({summary}));

    // Line feeds inside the message become %0A, which keeps each annotation on one line. The pipe
    // and the backticks stay as they are here.
    EXPECT_EQ(annotations,
              "::error file=tests/golden_vell.cpp,line=24,col=5,title=golden_deliver failed::"
              "assertion `left == right` failed: exit code | 50%25%0A  left: 0%0A right: 1\n"
              "::error file=tests/golden_vell.cpp,line=40,col=13,title=golden_slow failed::time limit exceeded\n");
    // The table takes only the first line of the failure, with 50% unescaped but the pipe and
    // backticks behind backslashes.
    EXPECT_EQ(platform::read_file(summary_path).value(),
              "written by an earlier step\n"
              "### golden_vell: FAILED. 1 passed; 2 failed; 1 ignored; 5 filtered out; finished in 3.75s\n\n"
              "| Test | Outcome | Time | Failure |\n| --- | --- | --- | --- |\n"
              "| golden_setup | ok | 0.25 s | |\n"
              "| golden_deliver | FAILED | 1.5 s | assertion \\`left == right\\` failed: exit code \\| 50% |\n"
              "| golden_later | ignored | 0 s | |\n"
              "| golden_slow | FAILED (time limit exceeded) | 2 s | time limit exceeded |\n\n");
}

// A failure that quotes the tool's output: links, images, emphasis, strikethrough and HTML in it
// show in the table as the characters they are; an underscore inside a word stays as it is.
TEST(GithubActions, StepSummaryShowsTheFailureAsText) {
    const platform::TempDir dir = platform::TempDir::create().value();
    const auto summary_path = dir.path() / "step_summary.md";
    std::string annotations;
    GithubActionsReport report(std::make_unique<SharedStringStream>(annotations), summary_path);
    ASSERT_TRUE(report.test_finished(
        {.entry = golden_case("golden_deliver", 20),
         .outcome = TestOutcome::failed(),
         .failure = TestFailure{"got: [click](https://x.test) ![i](https://x.test/i.png) *bold* _em_ ~~gone~~ "
                                "<b>tag</b> list_empty.stdout",
                                SourcePosition{"tests/golden_vell.cpp", 24, 5}}}));
    ASSERT_TRUE(report.run_finished({RunSummary{}}));
    const std::string table = platform::read_file(summary_path).value();
    // Escaping the brackets is enough to stop a link or image, so the parentheses stay, and a lone
    // ">" needs nothing once "<" is replaced. Each underscore of _em_ has a space on one side and
    // is escaped; the one in list_empty sits between letters.
    EXPECT_NE(table.find("| golden_deliver | FAILED | 0 s | got: \\[click\\](https://x.test) "
                         "!\\[i\\](https://x.test/i.png) \\*bold\\* \\_em\\_ \\~\\~gone\\~\\~ "
                         "&lt;b>tag&lt;/b> list_empty.stdout |\n"),
              std::string::npos)
        << table;
}

TEST(GithubActions, LongMessagesAreCutAndSayHowMuchWasLeftOut) {
    std::string lines;
    for (int line = 1; line <= 25; ++line) {
        lines += "line " + std::to_string(line) + "\n";
    }
    std::string kept;
    for (int line = 1; line <= 20; ++line) {
        kept += (line == 1 ? "" : "%0A") + std::string("line ") + std::to_string(line);
    }
    EXPECT_EQ(annotation_message(lines), kept + "%0A(40 more bytes in the test's output)");
    // A single long line never reaches the line limit, so the byte limit cuts it: 5000 - 4096 =
    // 904.
    EXPECT_EQ(annotation_message(std::string(5000, 'x')),
              std::string(4096, 'x') + "%0A(904 more bytes in the test's output)");
    EXPECT_EQ(annotation_message("one\r\ntwo"), "one%0D%0Atwo");
    // A long message given by its start: the bytes after it count as left out.
    EXPECT_EQ(annotation_message("one\ntwo\n", 100), "one%0Atwo%0A(100 more bytes in the test's output)");
}

// What the case said before its report comes first; the bound holds for the two together.
TEST(GithubActions, LeadComesBeforeTheMessageWithinTheOneBound) {
    // Nothing is put between the two parts: the break after "another" is the lead's own final line
    // feed.
    EXPECT_EQ(annotation_message("a line\nanother\n", "the message\nits second line"),
              "a line%0Aanother%0Athe message%0Aits second line");
    std::string lead;
    for (int line = 1; line <= 18; ++line) {
        lead += "lead " + std::to_string(line) + "\n";
    }
    std::string kept;
    for (int line = 1; line <= 18; ++line) {
        kept += (line == 1 ? "" : "%0A") + std::string("lead ") + std::to_string(line);
    }
    // Twenty lines: the lead's eighteen and two of the message; its third line's 6 bytes are left out.
    EXPECT_EQ(annotation_message(lead, "first\nsecond\nthird\n"),
              kept + "%0Afirst%0Asecond%0A(6 more bytes in the test's output)");
    // The lead uses 3000 of the 4096 bytes and leaves 1096 for the text. The rest is 103000 - 4096
    // = 98904, counted from the full sizes although only the start of the text is copied.
    EXPECT_EQ(annotation_message(std::string(3000, 'x'), std::string(100000, 'y')),
              std::string(3000, 'x') + std::string(1096, 'y') + "%0A(98904 more bytes in the test's output)");
}

}  // namespace
}  // namespace golden
