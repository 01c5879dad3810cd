// Golden files brought up to date from the tool's output (GOLDEN_UPDATE), the guard against doing
// that on CI, and the diff shown before a failed output check (GOLDEN_DIFF); with both switches
// off, reports and golden files stay exactly as they are without them.
//
// These tests run golden_vell_e2e, whose project root they rewrite, so each holds E2eRoot while it
// runs. CI reaches the suite only when a test sets it: the suite is started through `env -u CI`
// otherwise, so that the tests mean the same on a CI machine.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "platform/temp_dir.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kGoldenText = (E2eRoot::path() / "tests/golden/vell").string();
constexpr std::string_view kListHint = "No online listeners. Pass --all to include offline.";
constexpr std::string_view kNote = "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n";

const Environment kReadySetup = {{"FAKE_VELL_STDERR", "READY:testid\\n"}, {"FAKE_VELL_MARKER", "file"}};
// A listing whose output is not text: a carriage return, bytes that are not UTF-8, no final line feed.
const Environment kOddListing = {{"FAKE_VELL_STDOUT", "ID STATUS\\r\\nrow \\xff\\xfe tail"},
                                 {"FAKE_VELL_STDERR", std::string(kListHint)}};
const std::string kOddListingBytes = "ID STATUS\r\nrow \xff\xfe tail";

std::string golden_path(std::string_view file) { return kGoldenText + "/" + std::string(file); }

// A passed case with --show-output: what it printed, if anything, in the successes section.
std::string passed_showing(std::string_view name, std::string_view captured) {
    const std::string n(name);
    const std::string block = captured.empty() ? "" : "\n---- " + n + " stdout ----\n" + std::string(captured) + "\n";
    return "\nrunning 1 test\ntest " + n + " ... ok\n\nsuccesses:\n" + block + "\nsuccesses:\n    " + n +
           "\n\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; " + std::to_string(filtered_out(1)) +
           " filtered out; finished in Ts\n\n";
}

std::string passed(std::string_view name) {
    return "\nrunning 1 test\ntest " + std::string(name) +
           " ... ok\n\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; " + std::to_string(filtered_out(1)) +
           " filtered out; finished in Ts\n\n";
}

// `captured` is what the case printed before its failure report.
std::string failed(std::string_view name, std::string_view captured, std::string_view position,
                   std::string_view message) {
    const std::string n(name);
    return "\nrunning 1 test\ntest " + n + " ... FAILED\n\nfailures:\n\n---- " + n + " stdout ----\n" +
           std::string(captured) + "\nthread '" + n + "' (TID) panicked at " + std::string(position) + ":\n" +
           std::string(message) + "\n" + std::string(kNote) + "\n\nfailures:\n    " + n +
           "\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; " + std::to_string(filtered_out(1)) +
           " filtered out; finished in Ts\n\n";
}

std::string exit_mismatch(std::string_view key, int left, int right) {
    return "assertion `left == right` failed: exit code mismatch for " + std::string(key) +
           "\n  left: " + std::to_string(left) + "\n right: " + std::to_string(right);
}

std::string exit_position(std::string_view result, std::string_view key) {
    return suite_position("check_exit(" + std::string(result) + ", \"" + std::string(key) + "\")");
}

std::string list_output_position() { return suite_position(R"(check_stdout(listed, "list_empty"))"); }
const std::string kListOutputMismatch =
    "assertion `left == right` failed\n  left: [73, 68, 32, 83, 84, 65, 84, 85, 83, 13, 10, 114, 111, 119, 32, 255, "
    "254, 32, 116, 97, 105, 108]\n right: [73, 68, 32, 83, 84, 65, 84, 85, 83, 10]";

std::string ci_refusal(std::string_view file, std::string_view ci) {
    return "not updating " + golden_path(file) + ": GOLDEN_UPDATE is set, but CI is \"" + std::string(ci) +
           "\": CI never rewrites golden files\n";
}

// The word as the suite quotes it for a bash line.
std::string shell_word(const std::string& text) {
    if (!text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                "_./:+,=@%-") == std::string::npos) {
        return text;
    }
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The command line that accepts what the tool did in one case, with no tool override.
std::string accept_line(std::string_view case_name) {
    return "    GOLDEN_UPDATE=1 " + shell_word(fs::canonical(GOLDEN_VELL_E2E_PATH).string()) + " --exact " +
           std::string(case_name) + " --show-output\n";
}

// The hint before a failed exit check.
std::string exit_hint(std::string_view key, int expected, int actual) {
    return golden_path(std::string(key) + ".exitcode") + " holds exit code " + std::to_string(expected) +
           "; the tool exited with " + std::to_string(actual) + ".\nTo accept the new exit code, run:\n" +
           accept_line("golden_" + std::string(key));
}

// The diff of list_empty.stdout as the suite holds it against the odd listing, and the line after.
std::string odd_listing_diff() {
    return "--- " + golden_path("list_empty.stdout") +
           "\n+++ actual\n@@ -1 +1,2 @@\n-ID STATUS\n+ID STATUS\\r\n+row \\xff\\xfe tail\n"
           "\\ No newline at end of file\nTo accept the actual output, run:\n" +
           accept_line("golden_list_empty");
}

// Every golden file's bytes and time of last change.
struct FileState {
    std::string bytes;
    fs::file_time_type changed;

    bool operator==(const FileState&) const = default;
};

void PrintTo(const FileState& state, std::ostream* out) { *out << ::testing::PrintToString(state.bytes); }

using GoldenState = std::map<std::string, FileState>;

class SuiteUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        // An old time on every file, so that any rewrite shows even within the clock's granularity.
        for (const auto& entry : fs::directory_iterator(E2eRoot::golden_dir())) {
            fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
        }
    }

    void TearDown() override { EXPECT_TRUE(fs::is_empty(homes_.path())) << "a sandbox home outlived its case"; }

    static GoldenState golden_state() {
        GoldenState state;
        for (const auto& entry : fs::directory_iterator(E2eRoot::golden_dir())) {
            state[entry.path().filename().string()] = {read_bytes(entry.path()), fs::last_write_time(entry.path())};
        }
        return state;
    }

    // Runs one case on one worker; with `show_output`, a passed case shows what it printed.
    Execution run_case(std::string_view name, Environment environment, bool show_output = false) {
        const bool sets_ci = std::any_of(environment.begin(), environment.end(),
                                         [](const auto& variable) { return variable.first == "CI"; });
        std::vector<std::string> arguments;
        if (!sets_ci) {
            arguments = {"-u", "CI"};
        }
        arguments.insert(arguments.end(), {GOLDEN_VELL_E2E_PATH, "--exact", std::string(name), "--test-threads", "1"});
        if (show_output) {
            arguments.push_back("--show-output");
        }
        environment.emplace_back("TMPDIR", homes_.path().string());
        Execution run = run_executable("env", arguments, environment);
        run.standard_output = mask_run_details(run.standard_output);
        return run;
    }

    static Environment with(Environment environment, const Environment& more) {
        environment.insert(environment.end(), more.begin(), more.end());
        return environment;
    }

    E2eRoot root_;
    platform::TempDir homes_ = fresh_dir();
};

// ---- Update mode rewrites what would fail, and only that ----------------------------------------

TEST_F(SuiteUpdate, RewritesWrongExitCodeAndStdoutExactlyAndLeavesTheRestAlone) {
    root_.write_golden("list_empty.exitcode", "3\n");
    GoldenState expected = golden_state();
    const Execution run = run_case("golden_list_empty", with(kOddListing, {{"GOLDEN_UPDATE", "1"}}), true);
    EXPECT_EQ(run.exit_code, 0);
    const std::string updated_lines =
        "updated " + golden_path("list_empty.exitcode") + "\nupdated " + golden_path("list_empty.stdout") + "\n";
    EXPECT_EQ(run.standard_output, passed_showing("golden_list_empty", updated_lines));
    EXPECT_EQ(run.standard_error, updated_lines);
    GoldenState now = golden_state();
    EXPECT_EQ(now["list_empty.exitcode"].bytes, "0\n");
    EXPECT_EQ(now["list_empty.stdout"].bytes, kOddListingBytes);
    expected.erase("list_empty.exitcode");
    expected.erase("list_empty.stdout");
    now.erase("list_empty.exitcode");
    now.erase("list_empty.stdout");
    EXPECT_EQ(now, expected) << "only the two failing files change, and nothing is left beside them";

    // Without update mode the same run now passes on the files as written.
    const Execution again = run_case("golden_list_empty", kOddListing);
    EXPECT_EQ(again.standard_output, passed("golden_list_empty"));
}

TEST_F(SuiteUpdate, FilesThatHoldLeaveNothingToSay) {
    const GoldenState before = golden_state();
    const Execution run = run_case("golden_setup", with(kReadySetup, {{"GOLDEN_UPDATE", "1"}}), true);
    EXPECT_EQ(run.standard_output, passed_showing("golden_setup", ""));
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(golden_state(), before);
}

// A passed case shows its captured output only with --show-output; a rewritten file is said on
// standard error all the same, and a tool project without golden files gets the folder.
TEST_F(SuiteUpdate, UpdateIsSaidOnStandardErrorAndMakesTheMissingFolder) {
    fs::remove_all(E2eRoot::golden_dir().parent_path());
    const Execution run = run_case("golden_setup", with(kReadySetup, {{"GOLDEN_UPDATE", "1"}}));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_output, passed("golden_setup"));
    EXPECT_EQ(run.standard_error, "updated " + golden_path("setup.exitcode") + "\n");
    EXPECT_EQ(read_bytes(E2eRoot::golden_dir() / "setup.exitcode"), "0\n");
}

struct BrokenExitCode {
    std::string label;
    std::optional<std::string> bytes;  // nullopt: no file at all
};

void PrintTo(const BrokenExitCode& broken, std::ostream* out) { *out << broken.label; }

class SuiteUpdateExitCode : public SuiteUpdate, public ::testing::WithParamInterface<BrokenExitCode> {};

// Every way the exit check could fail on the file makes it the tool's code; the case then goes on
// to its later checks, here the marker file that the tool did not make.
TEST_P(SuiteUpdateExitCode, BecomesTheToolsCodeAndTheCaseGoesOn) {
    if (GetParam().bytes) {
        root_.write_golden("setup.exitcode", *GetParam().bytes);
    } else {
        root_.remove_golden("setup.exitcode");
    }
    const Execution run = run_case(
        "golden_setup", {{"GOLDEN_UPDATE", "1"}, {"FAKE_VELL_EXIT", "5"}, {"FAKE_VELL_STDERR", "READY:testid"}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output,
              failed("golden_setup", "updated " + golden_path("setup.exitcode") + "\n",
                     suite_position("GOLDEN_CHECK_AFTER(set_up, home.path()"),
                     R"(assertion failed: home.path().join(".tuk/vellery/testid/ready").exists())"));
    EXPECT_EQ(read_bytes(E2eRoot::golden_dir() / "setup.exitcode"), "5\n");
}

INSTANTIATE_TEST_SUITE_P(Files, SuiteUpdateExitCode,
                         ::testing::Values(BrokenExitCode{"Missing", std::nullopt}, BrokenExitCode{"OtherCode", "0\n"},
                                           BrokenExitCode{"NotANumber", "two\n"}, BrokenExitCode{"NotUtf8", "5\xff\n"}),
                         [](const auto& info) { return info.param.label; });

TEST_F(SuiteUpdate, FileThatCannotBeReplacedIsSaidAndFailsAsUsual) {
    root_.remove_golden("list_empty.stdout");
    fs::create_directory(E2eRoot::golden_dir() / "list_empty.stdout");
    const Execution run = run_case("golden_list_empty", with(kOddListing, {{"GOLDEN_UPDATE", "1"}}));
    const std::string path = golden_path("list_empty.stdout");
    EXPECT_EQ(run.standard_output,
              failed("golden_list_empty", "could not update " + path + ": Is a directory (os error 21)\n",
                     list_output_position(), "Failed to read " + path + ": Is a directory (os error 21)"));
    EXPECT_TRUE(fs::is_directory(E2eRoot::golden_dir() / "list_empty.stdout"));
}

// ---- Off, refused and allowed -------------------------------------------------------------------

struct Switches {
    std::string label;
    Environment environment;
};

void PrintTo(const Switches& switches, std::ostream* out) { *out << switches.label; }

class SuiteUpdateOff : public SuiteUpdate, public ::testing::WithParamInterface<Switches> {};

// Off reports exactly what a run without the switches reports, and touches no file.
TEST_P(SuiteUpdateOff, ReportsAsWithoutAndWritesNothing) {
    root_.write_golden("list_empty.exitcode", "3\n");
    const GoldenState before = golden_state();
    const Execution exit_run = run_case("golden_list_empty", with(kOddListing, GetParam().environment));
    EXPECT_EQ(exit_run.exit_code, 101);
    EXPECT_EQ(exit_run.standard_output, failed("golden_list_empty", "", exit_position("listed", "list_empty"),
                                               exit_mismatch("list_empty", 0, 3)));

    root_.write_golden("list_empty.exitcode", "0\n");
    const GoldenState stdout_before = golden_state();
    const Execution output_run = run_case("golden_list_empty", with(kOddListing, GetParam().environment));
    EXPECT_EQ(output_run.standard_output, failed("golden_list_empty", "", list_output_position(), kListOutputMismatch));
    EXPECT_EQ(golden_state(), stdout_before);
    EXPECT_EQ(before.at("list_empty.stdout"), stdout_before.at("list_empty.stdout"));
}

INSTANTIATE_TEST_SUITE_P(Values, SuiteUpdateOff,
                         ::testing::Values(Switches{"UpdateUnset", {{"GOLDEN_DIFF", "0"}}},
                                           Switches{"Zero", {{"GOLDEN_UPDATE", "0"}, {"GOLDEN_DIFF", "0"}}},
                                           Switches{"Empty", {{"GOLDEN_UPDATE", ""}, {"GOLDEN_DIFF", ""}}},
                                           Switches{"False", {{"GOLDEN_UPDATE", "false"}, {"GOLDEN_DIFF", "false"}}},
                                           Switches{"OffOnCi",
                                                    {{"GOLDEN_UPDATE", "0"}, {"CI", "true"}, {"GOLDEN_DIFF", "0"}}}),
                         [](const auto& info) { return info.param.label; });

TEST_F(SuiteUpdate, CiRefusesWithALineAndTheUsualReport) {
    root_.write_golden("setup.exitcode", "7\n");
    const GoldenState before = golden_state();
    const Execution run =
        run_case("golden_setup", with(kReadySetup, {{"GOLDEN_UPDATE", "1"}, {"CI", "true"}, {"GOLDEN_DIFF", "0"}}));
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output, failed("golden_setup", ci_refusal("setup.exitcode", "true"),
                                          exit_position("set_up", "setup"), exit_mismatch("setup", 0, 7)));
    EXPECT_EQ(golden_state(), before);
}

TEST_F(SuiteUpdate, ValueThatIsNeitherOnNorOffIsRefused) {
    // Bytes that are not text are refused too, never taken for unset; they show as U+FFFD.
    const std::pair<std::string, std::string> values[] = {{"yes", "\"yes\""}, {"1\xff", "\"1\xEF\xBF\xBD\""}};
    for (const auto& [value, shown] : values) {
        root_.write_golden("setup.exitcode", "7\n");
        const GoldenState before = golden_state();
        const Execution run =
            run_case("golden_setup", with(kReadySetup, {{"GOLDEN_UPDATE", value}, {"GOLDEN_DIFF", "0"}}));
        EXPECT_EQ(run.standard_output,
                  failed("golden_setup",
                         "not updating " + golden_path("setup.exitcode") + ": GOLDEN_UPDATE is " + shown +
                             "; set it to 1 to update golden files or to 0 to check them\n",
                         exit_position("set_up", "setup"), exit_mismatch("setup", 0, 7)))
            << shown;
        EXPECT_EQ(golden_state(), before) << shown;
    }
}

TEST_F(SuiteUpdate, SignalDeathIsNeverRecordedAndFailsAsUsual) {
    const GoldenState before = golden_state();
    const Execution run = run_case(
        "golden_setup", with(kReadySetup, {{"GOLDEN_UPDATE", "1"}, {"FAKE_VELL_SIGNAL", "1"}, {"GOLDEN_DIFF", "0"}}));
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output, failed("golden_setup",
                                          "not updating " + golden_path("setup.exitcode") +
                                              ": the tool was ended by a signal, not an exit code\n",
                                          exit_position("set_up", "setup"), exit_mismatch("setup", -1, 0)));
    EXPECT_EQ(golden_state(), before);
}

class SuiteUpdateNotCi : public SuiteUpdate, public ::testing::WithParamInterface<Switches> {};

TEST_P(SuiteUpdateNotCi, Updates) {
    root_.write_golden("setup.exitcode", "7\n");
    const Execution run = run_case("golden_setup", with(kReadySetup, GetParam().environment), true);
    EXPECT_EQ(run.standard_output, passed_showing("golden_setup", "updated " + golden_path("setup.exitcode") + "\n"));
    EXPECT_EQ(read_bytes(E2eRoot::golden_dir() / "setup.exitcode"), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Values, SuiteUpdateNotCi,
                         ::testing::Values(Switches{"CiZero", {{"GOLDEN_UPDATE", "1"}, {"CI", "0"}}},
                                           Switches{"CiFalse", {{"GOLDEN_UPDATE", "true"}, {"CI", "false"}}},
                                           Switches{"CiEmpty", {{"GOLDEN_UPDATE", "1"}, {"CI", ""}}}),
                         [](const auto& info) { return info.param.label; });

// ---- The diff before a failed output check ------------------------------------------------------

TEST_F(SuiteUpdate, DiffAndAcceptCommandComeBeforeTheExactReport) {
    const Execution run = run_case("golden_list_empty", kOddListing);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output,
              failed("golden_list_empty", odd_listing_diff(), list_output_position(), kListOutputMismatch));
}

TEST_F(SuiteUpdate, AcceptCommandKeepsTheToolOverride) {
    const fs::path tool = E2eRoot::default_tool();
    const Execution run = run_case("golden_list_empty", with(kOddListing, {{"VELL_BINARY", tool.string()}}));
    EXPECT_NE(run.standard_output.find("    VELL_BINARY=" + shell_word(tool.string()) + " GOLDEN_UPDATE=1 "),
              std::string::npos)
        << run.standard_output;
}

// The diff belongs to the output check alone: an exit-code report gets its own hint, and a golden
// file that cannot be read nothing.
TEST_F(SuiteUpdate, DiffOnlyForDifferingOutput) {
    root_.write_golden("list_empty.exitcode", "3\n");
    const Execution exit_run = run_case("golden_list_empty", kOddListing);
    EXPECT_EQ(exit_run.standard_output,
              failed("golden_list_empty", exit_hint("list_empty", 3, 0), exit_position("listed", "list_empty"),
                     exit_mismatch("list_empty", 0, 3)));

    root_.write_golden("list_empty.exitcode", "0\n");
    root_.remove_golden("list_empty.stdout");
    const Execution missing_run = run_case("golden_list_empty", kOddListing);
    EXPECT_EQ(missing_run.standard_output, failed("golden_list_empty", "", list_output_position(),
                                                  "Failed to read " + golden_path("list_empty.stdout") +
                                                      ": No such file or directory (os error 2)"));
}

TEST_F(SuiteUpdate, RefusedUpdateStillShowsTheDiff) {
    const Execution run = run_case("golden_list_empty", with(kOddListing, {{"GOLDEN_UPDATE", "1"}, {"CI", "true"}}));
    EXPECT_EQ(run.standard_output,
              failed("golden_list_empty", ci_refusal("list_empty.stdout", "true") + odd_listing_diff(),
                     list_output_position(), kListOutputMismatch));
}

// ---- Hints before other failures ---------------------------------------------------------------

TEST_F(SuiteUpdate, ExitHintComesBeforeTheExactReport) {
    root_.write_golden("setup.exitcode", "7\n");
    const Execution run = run_case("golden_setup", kReadySetup);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output, failed("golden_setup", exit_hint("setup", 7, 0), exit_position("set_up", "setup"),
                                          exit_mismatch("setup", 0, 7)));
}

// A tool that cannot be started: the path tried, where it came from and what to do about it.
TEST_F(SuiteUpdate, ToolThatCannotStartIsNamedWithItsOrigin) {
    const std::string report_message =
        "failed to run vell.sh setup testid: Os { code: 2, kind: NotFound, message: \"No such file or directory\" }";
    const std::string position = suite_position(R"(run(tool_command(home).arg("setup").arg("testid"))");

    const std::string missing = (homes_.path() / "missing-vell").string();
    const Execution overridden = run_case("golden_setup", {{"VELL_BINARY", missing}});
    EXPECT_EQ(overridden.standard_output,
              failed("golden_setup",
                     "could not run the tool at " + missing +
                         ", the path VELL_BINARY names.\nTo run another tool, set VELL_BINARY=/path/to/vell.\n",
                     position, report_message));

    root_.remove_tool();
    const Execution default_tool = run_case("golden_setup", {});
    EXPECT_EQ(default_tool.standard_output,
              failed("golden_setup",
                     "could not run the tool at " + E2eRoot::default_tool().string() +
                         ", the project's default build path.\nTo point the suite elsewhere, set "
                         "VELL_BINARY=/path/to/vell, build the tool there, or build the suite with "
                         "-DVELL_PROJECT_ROOT=/path/to/the/tool/project.\n",
                     position, report_message));
}

TEST_F(SuiteUpdate, NoHintsWithDiffOff) {
    root_.write_golden("setup.exitcode", "7\n");
    const Execution exit_run = run_case("golden_setup", with(kReadySetup, {{"GOLDEN_DIFF", "0"}}));
    EXPECT_EQ(exit_run.standard_output,
              failed("golden_setup", "", exit_position("set_up", "setup"), exit_mismatch("setup", 0, 7)));

    root_.remove_tool();
    const Execution start_run = run_case("golden_setup", {{"GOLDEN_DIFF", "0"}});
    EXPECT_EQ(start_run.standard_output,
              failed("golden_setup", "", suite_position(R"(run(tool_command(home).arg("setup").arg("testid"))"),
                     "failed to run vell.sh setup testid: Os { code: 2, kind: NotFound, message: \"No such file or "
                     "directory\" }"));
}

TEST_F(SuiteUpdate, UpdatedFileNeedsNoDiff) {
    const Execution run = run_case("golden_list_empty", with(kOddListing, {{"GOLDEN_UPDATE", "1"}}), true);
    EXPECT_EQ(run.standard_output,
              passed_showing("golden_list_empty", "updated " + golden_path("list_empty.stdout") + "\n"));
}

}  // namespace
}  // namespace golden::e2e
