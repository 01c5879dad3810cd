// Under GitHub Actions (GITHUB_ACTIONS=true) a run annotates each failed case at its failing check
// on standard error and appends its table to the step summary file; outside it, nothing of that.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;

// Runs one failing and one passing case, so that a test can see what is reported for the failure
// alone and what for both.
class GithubActions : public ::testing::Test {
protected:
    void SetUp() override {
        root_.install_tool(STAND_IN_VELL_PATH);
        root_.write_golden("setup.exitcode", "7\n");
        // The line already in the file shows whether a run appends to the summary or overwrites
        // it.
        write_bytes(summary_, "| from an earlier step |\n");
    }

    // Works on a copy, so a test can pass the same environment to several runs. TMPDIR points to
    // the folder that TearDown inspects, and GOLDEN_DIFF=0 keeps the hint's diff out of the
    // reports; a test that wants the diff has to call run_executable itself and set TMPDIR there.
    Execution run(const Environment& environment) {
        Environment with_homes = environment;
        with_homes.emplace_back("TMPDIR", homes_.path().string());
        with_homes.emplace_back("GOLDEN_DIFF", "0");
        return run_executable(GOLDEN_VELL_E2E_PATH,
                              {"--test-threads", "1", "--exact", "golden_setup", "golden_list_empty"}, with_homes);
    }

    void TearDown() override { EXPECT_TRUE(fs::is_empty(homes_.path())) << "a sandbox home outlived its case"; }

    E2eRoot root_;
    platform::TempDir homes_ = fresh_dir();
    // Kept apart from homes_, because the summary file stays here while homes_ must be empty at
    // the end.
    platform::TempDir scratch_ = fresh_dir();
    // Members are initialised in the order of their declaration, so this must stay below scratch_.
    fs::path summary_ = scratch_.path() / "step_summary.md";
};

TEST_F(GithubActions, FailedCaseIsAnnotatedAtItsCheckAndTheRunIsSummarised) {
    // Both runs name the same summary file. The single table expected at the end therefore also
    // shows that the run outside GitHub Actions added nothing.
    const Execution outside = run({{"GITHUB_STEP_SUMMARY", summary_.string()}});
    const Execution inside = run({{"GITHUB_ACTIONS", "true"}, {"GITHUB_STEP_SUMMARY", summary_.string()}});

    EXPECT_EQ(inside.exit_code, 101);
    // The console report is the same, the case's output fenced off from the workflow commands.
    std::smatch fence;
    ASSERT_TRUE(std::regex_search(inside.standard_output, fence,
                                  std::regex("---- golden_setup stdout ----\n::stop-commands::([A-Za-z0-9]{32})\n")))
        << inside.standard_output;
    const std::string token = fence[1].str();
    // The opening command goes together with its line feed, but of the closing one only the text
    // is removed and its line feed stays. The token is alphanumeric, so it can stand in the
    // pattern without escaping.
    const std::string unfenced = std::regex_replace(
        inside.standard_output, std::regex("::stop-commands::" + token + "\n|::" + token + "::"), "");
    EXPECT_EQ(mask_run_details(unfenced), mask_run_details(outside.standard_output));
    EXPECT_EQ(outside.standard_error, "");

    // The annotation points where the failure report does.
    std::smatch report;
    ASSERT_TRUE(std::regex_search(inside.standard_output, report,
                                  std::regex(R"(panicked at tests/golden_vell\.cpp:([0-9]+):([0-9]+):)")))
        << inside.standard_output;
    // The whole of standard error is compared, so the passed case must not be annotated. The
    // message holds the assertion with both values, its line feeds written as %0A, but neither the
    // thread line nor the backtrace note.
    EXPECT_EQ(inside.standard_error, "::error file=tests/golden_vell.cpp,line=" + report[1].str() +
                                         ",col=" + report[2].str() +
                                         ",title=golden_setup failed::assertion `left == right` failed: exit code "
                                         "mismatch for setup%0A  left: 0%0A right: 7\n");

    // Turns `0.03s` or `12 s` into T. The word boundary after the s keeps a count before a longer
    // word, such as `2 skipped`, from being taken for a time.
    const std::string summary = std::regex_replace(read_bytes(summary_), std::regex(R"([0-9]+(\.[0-9]+)? ?s\b)"), "T");
    // The rows do not follow the command line, where golden_setup comes first. A failure cell
    // holds the first line of the message, with its backticks escaped for Markdown.
    EXPECT_EQ(
        summary,
        "| from an earlier step |\n"
        "### golden_vell: FAILED. 1 passed; 1 failed; 0 ignored; " +
            std::to_string(filtered_out(2)) +
            " filtered out; finished in T\n\n"
            "| Test | Outcome | Time | Failure |\n| --- | --- | --- | --- |\n"
            "| golden_list_empty | ok | T | |\n"
            "| golden_setup | FAILED | T | assertion \\`left == right\\` failed: exit code mismatch for setup |\n\n");
}

// A tool that prints workflow commands: under GitHub Actions none of its lines in the console report
// lies outside the fence, whose token differs from run to run, and the suite's own annotation still
// stands on its own line outside it; elsewhere the report is as it always was.
TEST_F(GithubActions, ToolLinesInTheReportAreNeverWorkflowCommands) {
    // Takes the place of the tool that SetUp installed; this one gets its output and exit code
    // from the FAKE_VELL variables.
    root_.install_tool(FAKE_VELL_PATH);
    const Environment injecting = {{"FAKE_VELL_STDERR", "::stop-commands::guess\\n::error::injected\\n"},
                                   {"FAKE_VELL_EXIT", "3"}};
    Environment inside_environment = injecting;
    inside_environment.emplace_back("GITHUB_ACTIONS", "true");
    const Execution outside = run(injecting);
    // Equal positions mean that the first such command in the report is the one the tool printed,
    // so the suite put no fence before it.
    EXPECT_EQ(outside.standard_output.find("::stop-commands::"),
              outside.standard_output.find("::stop-commands::guess"));
    std::vector<std::string> tokens;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Execution inside = run(inside_environment);
        EXPECT_EQ(inside.exit_code, 101);
        EXPECT_TRUE(inside.standard_error.starts_with("::error file=tests/golden_vell.cpp,")) << inside.standard_error;
        std::string open_fence;
        bool fenced = false;
        for (const std::string& line : lines_of(inside.standard_output)) {
            // A fence opens only while none is open, so the tool's own `::stop-commands::guess`
            // inside it counts as plain content. The prefix is 17 characters long, and what
            // follows it is the token.
            if (!fenced && line.starts_with("::stop-commands::")) {
                open_fence = line.substr(17);
                fenced = true;
                continue;
            }
            // Only the exact token of the open fence closes it; a line such as `::guess::` would
            // not.
            if (fenced && line == "::" + open_fence + "::") {
                fenced = false;
                continue;
            }
            EXPECT_TRUE(fenced || !line.starts_with("::")) << line << "\n" << inside.standard_output;
        }
        // A fence left open at the end would keep the runner from seeing later commands. The
        // length check below also fails if no fence was found at all, as open_fence is then still
        // empty.
        EXPECT_FALSE(fenced);
        EXPECT_EQ(open_fence.size(), 32u);
        tokens.push_back(open_fence);
    }
    EXPECT_NE(tokens[0], tokens[1]);
}

// With hints on, the annotation of a changed output leads with the hint's diff, then the report's
// byte lists; the annotation's bound takes in both, and a long diff is cut there.
TEST_F(GithubActions, AnnotationOfAChangedOutputLeadsWithTheDiff) {
    root_.install_tool(FAKE_VELL_PATH);
    // Sets TMPDIR itself and leaves GOLDEN_DIFF out, because the fixture's run() would turn the
    // diff off.
    const Environment changed{{"GITHUB_ACTIONS", "true"},
                              {"TMPDIR", homes_.path().string()},
                              {"FAKE_VELL_STDOUT", "ID STATUS\\nrow one\\n"},
                              {"FAKE_VELL_STDERR", std::string(kListHint)}};
    const Execution run = run_executable(GOLDEN_VELL_E2E_PATH, {"--exact", "golden_list_empty"}, changed);

    EXPECT_EQ(run.exit_code, 101);
    // Keeps the first line with its line feed. Without a line feed, npos + 1 wraps to 0 and the
    // text is empty, which fails the comparison.
    const std::string annotation = run.standard_error.substr(0, run.standard_error.find('\n') + 1);
    // The golden file has one line and the output two, hence `-1 +1,2`. In the byte lists, left is
    // the 18 bytes the tool wrote and right the 10 of the golden file, each ending in 10 for the
    // line feed.
    EXPECT_EQ(std::regex_replace(annotation, std::regex("line=[0-9]+,col=[0-9]+"), "line=L,col=C"),
              "::error file=tests/golden_vell.cpp,line=L,col=C,title=golden_list_empty failed::--- " + kGoldenText +
                  "/list_empty.stdout%0A+++ actual%0A@@ -1 +1,2 @@%0A ID STATUS%0A+row one%0Aassertion `left == "
                  "right` failed%0A  left: [73, 68, 32, 83, 84, 65, 84, 85, 83, 10, 114, 111, 119, 32, 111, 110, "
                  "101, 10]%0A right: [73, 68, 32, 83, 84, 65, 84, 85, 83, 10]\n");

    std::string rows;
    // Thirty rows and the heading make 31 lines, which is the `+1,31` expected in the diff header.
    for (int row = 1; row <= 30; ++row) {
        rows += "row " + std::to_string(row) + "\\n";
    }
    const Execution long_diff = run_executable(GOLDEN_VELL_E2E_PATH, {"--exact", "golden_list_empty"},
                                               with(changed, {{"FAKE_VELL_STDOUT", "ID STATUS\\n" + rows}}));
    // The line feed is left off here, so that ends_with can test the last words of the annotation.
    const std::string long_annotation = long_diff.standard_error.substr(0, long_diff.standard_error.find('\n'));
    EXPECT_NE(long_annotation.find("::--- " + kGoldenText +
                                   "/list_empty.stdout%0A+++ actual%0A@@ -1 +1,31 @@%0A ID "
                                   "STATUS%0A+row 1%0A"),
              std::string::npos)
        << long_annotation;
    // The cut falls after a whole line of the diff, and the note on the remaining bytes starts a
    // line of its own. Row 16 depends on the annotation's bound, so a change of that bound moves
    // it.
    EXPECT_NE(long_annotation.find("%0A+row 16%0A("), std::string::npos) << long_annotation;
    EXPECT_TRUE(long_annotation.ends_with(" more bytes in the test's output)")) << long_annotation;

    // The same change with the diff turned off: the assertion must follow the title directly.
    const Execution plain =
        run_executable(GOLDEN_VELL_E2E_PATH, {"--exact", "golden_list_empty"}, with(changed, {{"GOLDEN_DIFF", "0"}}));
    EXPECT_NE(plain.standard_error.find("title=golden_list_empty failed::assertion `left == right` failed%0A"),
              std::string::npos)
        << plain.standard_error;
}

}  // namespace
}  // namespace golden::e2e
