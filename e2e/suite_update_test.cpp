// Golden files brought up to date from the tool's output (GOLDEN_UPDATE), the guard against doing
// that on CI, and the diff shown before a failed output check (GOLDEN_DIFF); with both switches
// off, reports and golden files stay exactly as they are without them.
//
// These tests run golden_vell_e2e, whose project root they rewrite, so each holds E2eRoot while it
// runs. CI reaches the suite only when a test sets it: the suite is started through `env -u CI`
// otherwise, so that the tests mean the same on a CI machine.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "platform/temp_dir.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNote = "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n";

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

// One stream of a run as a hint shows it: its lines escaped, with the end of a last line
// without a line feed marked.
std::string stream_section(std::string_view name, std::string_view bytes, std::string_view lines) {
    if (bytes.empty()) {
        return "  " + std::string(name) + ": nothing\n";
    }
    return "  " + std::string(name) + ", " + std::to_string(bytes.size()) + " bytes:\n" + std::string(lines);
}

// The runs part of a hint, for runs of the default tool in the home the tests mask as {home}.
struct ShownRun {
    std::string arguments;
    int status;
    std::string output_section;
    std::string error_section;
};

std::string runs_section(std::string_view case_name, const std::vector<ShownRun>& runs) {
    const std::string tool = E2eRoot::default_tool().string();
    std::string text =
        "The runs of " + std::string(case_name) + " so far, in a home that is removed when the case ends:\n";
    for (std::size_t index = 0; index < runs.size(); ++index) {
        text += "run " + std::to_string(index + 1) +
                ": HOME={home} USERPROFILE={home} TUK_HOME={home}/.tuk VELL=" + tool + " LIVE='" + tool + " live' " +
                runs[index].arguments + "\n  exit status " + std::to_string(runs[index].status) + "\n" +
                runs[index].output_section + runs[index].error_section;
    }
    return text +
           "To keep the home, with reproduce.sh to repeat the runs and their checks, set GOLDEN_KEEP_HOMES=failed.\n";
}

const std::string kNoOutput = stream_section("standard output", "", "");
const std::string kReadyError = stream_section("standard error", "READY:testid\n", "    | READY:testid\n");
const std::string kListHintError = stream_section(
    "standard error", kListHint, "    | " + std::string(kListHint) + "\n    \\ No newline at end of file\n");

std::string setup_run(int status, const std::string& error_section = kReadyError) {
    return runs_section("golden_setup",
                        {{E2eRoot::default_tool().string() + " setup testid", status, kNoOutput, error_section}});
}

std::string odd_listing_run() {
    return runs_section(
        "golden_list_empty",
        {{E2eRoot::default_tool().string() + " list", 0,
          stream_section("standard output", kOddListingBytes,
                         "    | ID STATUS\\r\n    | row \\xff\\xfe tail\n    \\ No newline at end of file\n"),
          kListHintError}});
}

// The hint before a failed exit check of golden_setup, whose tool otherwise did as it should.
std::string exit_hint(int expected, int actual) {
    return golden_path("setup.exitcode") + " holds exit code " + std::to_string(expected) + "; the tool exited with " +
           std::to_string(actual) + ".\n" + setup_run(actual) + "To accept the new exit code, run:\n" +
           accept_line("golden_setup");
}

// The diff of list_empty.stdout as the suite holds it against the odd listing.
std::string odd_listing_diff() {
    return "--- " + golden_path("list_empty.stdout") +
           "\n+++ actual\n@@ -1 +1,2 @@\n-ID STATUS\n+ID STATUS\\r\n+row \\xff\\xfe tail\n"
           "\\ No newline at end of file\n";
}

// The diff, the runs and the command that accepts the odd listing.
std::string odd_listing_hint() {
    return odd_listing_diff() + odd_listing_run() + "To accept the actual output, run:\n" +
           accept_line("golden_list_empty");
}

const std::string kCannotAccept =
    "Update mode cannot accept this run: it records exit codes and outputs, not the other checks that fail.\n";
const std::string kMarkerFileFails = "`home.path().join(\".tuk/vellery/testid/ready\").exists()` does not hold.\n";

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
        std::vector<std::string> arguments = {"--exact", std::string(name), "--test-threads", "1"};
        if (show_output) {
            arguments.push_back("--show-output");
        }
        environment.emplace_back("TMPDIR", homes_.path().string());
        Execution run = run_executable(GOLDEN_VELL_E2E_PATH, arguments, environment);
        run.standard_output = mask_homes(mask_run_details(run.standard_output));
        return run;
    }

    // Each sandbox home's path, "{homes}/.tmp" and six letters or digits, as "{home}".
    std::string mask_homes(const std::string& text) const {
        std::string masked;
        const std::string prefix = homes_.path().string() + "/.tmp";
        std::size_t from = 0;
        for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, from)) {
            masked += text.substr(from, at - from) + "{home}";
            from = at + prefix.size() + 6;
        }
        return masked + text.substr(from);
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
    std::string report;                // of the exit check, given a tool that exits with 5
};

void PrintTo(const BrokenExitCode& broken, std::ostream* out) { *out << broken.label; }

class SuiteUpdateExitCode : public SuiteUpdate, public ::testing::WithParamInterface<BrokenExitCode> {
protected:
    void break_exit_code() const {
        if (GetParam().bytes) {
            root_.write_golden("setup.exitcode", *GetParam().bytes);
        } else {
            root_.remove_golden("setup.exitcode");
        }
    }
};

// Another check of the run failing (the marker file the tool did not make) keeps every way the
// exit check could fail on the file as it is: the line says which check blocks, and the report is
// the exit check's, as without update mode.
TEST_P(SuiteUpdateExitCode, BlockedByAnotherFailingCheckWritesNothing) {
    break_exit_code();
    const GoldenState before = golden_state();
    const Execution run = run_case(
        "golden_setup",
        {{"GOLDEN_UPDATE", "1"}, {"FAKE_VELL_EXIT", "5"}, {"FAKE_VELL_STDERR", "READY:testid"}, {"GOLDEN_DIFF", "0"}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output,
              failed("golden_setup",
                     "not updating " + golden_path("setup.exitcode") +
                         ": another check of this run fails, which no golden file records: " + kMarkerFileFails,
                     exit_position("set_up", "setup"), GetParam().report));
    EXPECT_EQ(golden_state(), before);
}

// With the exit code the only difference, every way the check could fail makes the file the
// tool's code, and the case passes.
TEST_P(SuiteUpdateExitCode, BecomesTheToolsCodeWhenNothingElseFails) {
    break_exit_code();
    const Execution run = run_case(
        "golden_setup", with(kReadySetup, {{"GOLDEN_UPDATE", "1"}, {"FAKE_VELL_EXIT", "5"}, {"GOLDEN_DIFF", "0"}}));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_error, "updated " + golden_path("setup.exitcode") + "\n");
    EXPECT_EQ(read_bytes(E2eRoot::golden_dir() / "setup.exitcode"), "5\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, SuiteUpdateExitCode,
    ::testing::Values(
        BrokenExitCode{"Missing", std::nullopt,
                       "Failed to read " + golden_path("setup.exitcode") + ": No such file or directory (os error 2)"},
        BrokenExitCode{"OtherCode", "0\n", exit_mismatch("setup", 5, 0)},
        BrokenExitCode{"NotANumber", "two\n",
                       "an operation expected to succeed returned an error: ParseIntError { kind: InvalidDigit }"},
        BrokenExitCode{"NotUtf8", "5\xff\n",
                       "Failed to read " + golden_path("setup.exitcode") + ": stream did not contain valid UTF-8"}),
    [](const auto& info) { return info.param.label; });

// The accept command would fail the same way: the hint says what to do instead.
TEST_F(SuiteUpdate, FileThatCannotBeReplacedIsSaidAndFailsAsUsual) {
    root_.remove_golden("list_empty.stdout");
    fs::create_directory(E2eRoot::golden_dir() / "list_empty.stdout");
    const Execution run = run_case("golden_list_empty", with(kOddListing, {{"GOLDEN_UPDATE", "1"}}));
    const std::string path = golden_path("list_empty.stdout");
    EXPECT_EQ(run.standard_output,
              failed("golden_list_empty",
                     "could not update " + path + ": Is a directory (os error 21)\n" + path +
                         " cannot be read: Is a directory (os error 21).\n" + odd_listing_run() +
                         "Update mode could not record the output in " + path +
                         ": put right what stopped it, said above, and run golden_list_empty in update mode again.\n",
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
                                              ": the tool was ended by signal 1 (SIGHUP), not an exit code\n",
                                          exit_position("set_up", "setup"), exit_mismatch("setup", -1, 0)));
    EXPECT_EQ(golden_state(), before);
}

// A signalled run's status reads as -1, which a golden file can hold too: it is still no exit code,
// so the check fails, in update mode as well, and the hint names the signal.
TEST_F(SuiteUpdate, SignalDeathNeverMatchesAGoldenMinusOne) {
    root_.write_golden("setup.exitcode", "-1\n");
    const GoldenState before = golden_state();
    const std::string killed = "signal " + std::to_string(SIGKILL) + " (SIGKILL)";
    const Execution checked = run_case(
        "golden_setup", with(kReadySetup, {{"FAKE_VELL_SIGNAL", std::to_string(SIGKILL)}, {"GOLDEN_DIFF", "0"}}));
    EXPECT_EQ(checked.exit_code, 101);
    EXPECT_EQ(checked.standard_output,
              failed("golden_setup", "", exit_position("set_up", "setup"), exit_mismatch("setup", -1, -1)));

    const Execution updating =
        run_case("golden_setup",
                 with(kReadySetup,
                      {{"GOLDEN_UPDATE", "1"}, {"FAKE_VELL_SIGNAL", std::to_string(SIGKILL)}, {"GOLDEN_DIFF", "0"}}));
    EXPECT_EQ(updating.standard_output, failed("golden_setup",
                                               "not updating " + golden_path("setup.exitcode") +
                                                   ": the tool was ended by " + killed + ", not an exit code\n",
                                               exit_position("set_up", "setup"), exit_mismatch("setup", -1, -1)));

    const Execution hinted =
        run_case("golden_setup", with(kReadySetup, {{"FAKE_VELL_SIGNAL", std::to_string(SIGKILL)}}));
    const std::string& hint = hinted.standard_output;
    EXPECT_NE(hint.find(golden_path("setup.exitcode") + " holds exit code -1; the tool was ended by " + killed + ".\n"),
              std::string::npos)
        << hint;
    EXPECT_NE(hint.find("\n  ended by " + killed + "\n"), std::string::npos) << hint;
    EXPECT_EQ(hint.find("To accept"), std::string::npos) << hint;
    EXPECT_EQ(golden_state(), before);
}

// Through a shell line the tool's signal death reaches the suite as bash's status, 128 plus the
// signal's number, which is no more an exit code than -1 is. The hint names the signal and offers
// no command: there is no code to accept. A status past the highest signal is an exit code like any
// other.
TEST_F(SuiteUpdate, SignalDeathThroughBashIsNeverRecordedAndFailsAsUsual) {
    const std::string path = golden_path("deliver_no_target.exitcode");
    for (const auto& [signal, status] : {std::pair{SIGKILL, 137}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(status);
        const GoldenState before = golden_state();
        const Execution run =
            run_case("golden_deliver_no_target",
                     {{"GOLDEN_UPDATE", "1"}, {"FAKE_VELL_SIGNAL", std::to_string(signal)}, {"GOLDEN_DIFF", "0"}});
        EXPECT_EQ(run.exit_code, 101);
        EXPECT_EQ(
            run.standard_output,
            failed("golden_deliver_no_target",
                   "not updating " + path + ": bash exited with " + std::to_string(status) +
                       ", its status for a command ended by signal " + std::to_string(signal) + ", not an exit code\n",
                   exit_position("refused", "deliver_no_target"), exit_mismatch("deliver_no_target", status, 1)));
        EXPECT_EQ(golden_state(), before);
    }

    const GoldenState before = golden_state();
    const Execution hinted =
        run_case("golden_deliver_no_target", {{"GOLDEN_UPDATE", "1"}, {"FAKE_VELL_SIGNAL", std::to_string(SIGKILL)}});
    EXPECT_NE(hinted.standard_output.find(path + " holds exit code 1; the tool was ended by signal " +
                                          std::to_string(SIGKILL) + " (bash exited with 137).\n"),
              std::string::npos)
        << hinted.standard_output;
    EXPECT_NE(hinted.standard_output.find("Update mode cannot accept this run: the tool was ended by a signal, which "
                                          "leaves no exit code to record.\n"),
              std::string::npos)
        << hinted.standard_output;
    EXPECT_EQ(hinted.standard_output.find("To accept"), std::string::npos) << hinted.standard_output;
    EXPECT_EQ(golden_state(), before);

    const Execution beyond = run_case("golden_deliver_no_target",
                                      {{"GOLDEN_UPDATE", "1"},
                                       {"FAKE_VELL_EXIT", std::to_string(128 + SIGRTMAX + 1)},
                                       {"FAKE_VELL_STDERR", "NO_PERCH:nosuchid"}},
                                      true);
    EXPECT_EQ(beyond.standard_output, passed_showing("golden_deliver_no_target", "updated " + path + "\n"));
    EXPECT_EQ(read_bytes(E2eRoot::golden_dir() / "deliver_no_target.exitcode"),
              std::to_string(128 + SIGRTMAX + 1) + "\n");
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
              failed("golden_list_empty", odd_listing_hint(), list_output_position(), kListOutputMismatch));
}

TEST_F(SuiteUpdate, AcceptCommandKeepsTheToolOverride) {
    const fs::path tool = E2eRoot::default_tool();
    const Execution run = run_case("golden_list_empty", with(kOddListing, {{"VELL_BINARY", tool.string()}}));
    EXPECT_NE(run.standard_output.find("    VELL_BINARY=" + shell_word(tool.string()) + " GOLDEN_UPDATE=1 "),
              std::string::npos)
        << run.standard_output;
}

// A run whose exit code and output both differ: one hint with both, then the exit check's report;
// one command accepts both.
TEST_F(SuiteUpdate, ExitCodeAndOutputMismatchesShareOneHint) {
    root_.write_golden("list_empty.exitcode", "3\n");
    const Execution run = run_case("golden_list_empty", kOddListing);
    EXPECT_EQ(run.standard_output,
              failed("golden_list_empty",
                     golden_path("list_empty.exitcode") + " holds exit code 3; the tool exited with 0.\n" +
                         odd_listing_diff() + odd_listing_run() +
                         "To accept the new exit code and the actual output, run:\n" + accept_line("golden_list_empty"),
                     exit_position("listed", "list_empty"), exit_mismatch("list_empty", 0, 3)));
}

// A golden file that does not exist yet, the first failure of every new case, or whose text is no
// exit code: its path, what it holds, and the command that writes it from the run.
TEST_F(SuiteUpdate, MissingOrMalformedGoldenFileGetsItsPathAndTheCommand) {
    root_.remove_golden("list_empty.stdout");
    const Execution missing_run = run_case("golden_list_empty", kOddListing);
    const std::string stdout_path = golden_path("list_empty.stdout");
    EXPECT_EQ(
        missing_run.standard_output,
        failed("golden_list_empty",
               stdout_path + " does not exist.\n" + odd_listing_run() + "To accept the output in " + stdout_path +
                   ", run:\n" + accept_line("golden_list_empty"),
               list_output_position(), "Failed to read " + stdout_path + ": No such file or directory (os error 2)"));

    const std::string exit_path = golden_path("setup.exitcode");
    const std::pair<std::string, std::string> malformed[] = {{"0 1", "0 1"},
                                                             {"", ""},
                                                             {"\xEF\xBB\xBF"
                                                              "0\n",
                                                              "\\u{feff}0"}};
    for (const auto& [bytes, shown] : malformed) {
        root_.write_golden("setup.exitcode", bytes);
        const Execution run = run_case("golden_setup", kReadySetup);
        const std::string kind = bytes.empty() ? "Empty" : "InvalidDigit";
        EXPECT_EQ(run.standard_output,
                  failed("golden_setup",
                         exit_path + " holds \"" + shown + (bytes.ends_with("\n") ? "\\n" : "") +
                             "\", which is not an exit code.\n" + setup_run(0) + "To accept the exit code in " +
                             exit_path + ", run:\n" + accept_line("golden_setup"),
                         exit_position("set_up", "setup"),
                         "an operation expected to succeed returned an error: ParseIntError { kind: " + kind + " }"))
            << shown;
    }
}

// CI refuses update mode: the hint offers no command that CI would refuse, and says where update
// mode, or the saved actual values, would serve.
TEST_F(SuiteUpdate, RefusedUpdateStillShowsTheDiff) {
    const Execution run = run_case("golden_list_empty", with(kOddListing, {{"GOLDEN_UPDATE", "1"}, {"CI", "true"}}));
    EXPECT_EQ(run.standard_output,
              failed("golden_list_empty",
                     ci_refusal("list_empty.stdout", "true") + odd_listing_diff() + odd_listing_run() +
                         "CI never rewrites golden files: to accept the actual output, run the case in update mode "
                         "where CI is not set, or set GOLDEN_ACTUAL_DIR to have CI save the actual values.\n",
                     list_output_position(), kListOutputMismatch));
    EXPECT_EQ(run.standard_error, "");
}

// ---- Hints before other failures ---------------------------------------------------------------

TEST_F(SuiteUpdate, ExitHintComesBeforeTheExactReport) {
    root_.write_golden("setup.exitcode", "7\n");
    const Execution run = run_case("golden_setup", kReadySetup);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output,
              failed("golden_setup", exit_hint(7, 0), exit_position("set_up", "setup"), exit_mismatch("setup", 0, 7)));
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

// No bash on the program search path is a setup to complete: the hint says what needs bash and how
// to run the rest. A bash that is there but cannot start is no such gap, and is said to be one.
TEST_F(SuiteUpdate, ShellHintTellsAMissingBashFromOneThatCannotStart) {
    const platform::TempDir search = fresh_dir();
    // Not through run_case: its `env` would be looked up on this search path too.
    const auto run_deliver = [&] {
        return run_executable(GOLDEN_VELL_E2E_PATH, {"--exact", "golden_deliver"},
                              {{"PATH", search.path().string()}, {"TMPDIR", homes_.path().string()}});
    };
    const Execution missing = run_deliver();
    EXPECT_EQ(missing.exit_code, 101);
    EXPECT_NE(missing.standard_output.find(
                  "could not run bash: the cases that pipe text into the tool run it through bash, which must be on "
                  "the program search path (PATH); the cases that run the tool directly run without it.\n"
                  "To run only those, add --skip deliver.\n"),
              std::string::npos)
        << missing.standard_output;

    write_bytes(search.path() / "bash", "not a program\n");  // made without execute permission
    const Execution unstartable = run_deliver();
    EXPECT_EQ(unstartable.exit_code, 101);
    EXPECT_NE(unstartable.standard_output.find("could not start the bash found on the program search path (PATH); "
                                               "the cases that run the tool directly run without it.\n"),
              std::string::npos)
        << unstartable.standard_output;
    EXPECT_EQ(unstartable.standard_output.find("could not run bash"), std::string::npos) << unstartable.standard_output;
}

// A VELL_BINARY that is not text is still the path tried: the hint names it, its bytes escaped.
TEST_F(SuiteUpdate, ToolPathThatIsNotTextIsNamedEscaped) {
    const Execution run = run_case("golden_setup", {{"VELL_BINARY", (homes_.path() / "missing-\xff").string()}});
    EXPECT_EQ(run.standard_output,
              failed("golden_setup",
                     "could not run the tool at " + homes_.path().string() +
                         "/missing-\\xff, the path VELL_BINARY names.\nTo run another tool, set "
                         "VELL_BINARY=/path/to/vell.\n",
                     suite_position(R"(run(tool_command(home).arg("setup").arg("testid"))"),
                     "failed to run vell.sh setup testid: Os { code: 2, kind: NotFound, message: \"No such file or "
                     "directory\" }"));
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

// Every check on the run is judged: the exit code, the marker in standard error and the marker
// file in one hint, and no command offered, since update mode can accept only the first. The
// report is the exit check's, as without hints.
TEST_F(SuiteUpdate, EveryMismatchOfTheRunInOneHint) {
    const Environment broken_setup = {{"FAKE_VELL_EXIT", "5"}, {"FAKE_VELL_STDERR", "oops\\n"}};
    const Execution run = run_case("golden_setup", broken_setup);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output,
              failed("golden_setup",
                     golden_path("setup.exitcode") + " holds exit code 0; the tool exited with 5.\n" +
                         "standard error lacks \"READY:testid\".\n" + kMarkerFileFails +
                         setup_run(5, stream_section("standard error", "oops\n", "    | oops\n")) + kCannotAccept,
                     exit_position("set_up", "setup"), exit_mismatch("setup", 5, 0)));

    const Execution plain = run_case("golden_setup", with(broken_setup, {{"GOLDEN_DIFF", "0"}}));
    EXPECT_EQ(plain.standard_output,
              failed("golden_setup", "", exit_position("set_up", "setup"), exit_mismatch("setup", 5, 0)));
}

// The listener's setup, which no check judges, fails, and so does the delivery after it: the hint
// shows both runs, points at the first, and offers no command to accept the second.
TEST_F(SuiteUpdate, FailedEarlierRunIsShownAsTheLikelyCause) {
    const Environment failing_tool = {{"FAKE_VELL_EXIT", "1"}, {"FAKE_VELL_STDERR", "SENT:recvr"}};
    const Execution run = run_case("golden_deliver", failing_tool);
    const std::string tool = E2eRoot::default_tool().string();
    const std::string error_section =
        stream_section("standard error", "SENT:recvr", "    | SENT:recvr\n    \\ No newline at end of file\n");
    EXPECT_EQ(run.standard_output,
              failed("golden_deliver",
                     golden_path("deliver.exitcode") + " holds exit code 0; the tool exited with 1.\n" +
                         runs_section("golden_deliver",
                                      {{tool + " setup recvr", 1, kNoOutput, error_section},
                                       {"bash -c 'echo '\\''hello world'\\'' | " + tool + " deliver recvr senderid'", 1,
                                        kNoOutput, error_section}}) +
                         "Run 1 ended with exit status 1 and no check judges it: it may be why run 2 fails. Accept "
                         "nothing before it runs as it should.\n",
                     exit_position("delivered", "deliver"), exit_mismatch("deliver", 1, 0)));

    const Execution plain = run_case("golden_deliver", with(failing_tool, {{"GOLDEN_DIFF", "0"}}));
    EXPECT_EQ(plain.standard_output,
              failed("golden_deliver", "", exit_position("delivered", "deliver"), exit_mismatch("deliver", 1, 0)));
}

// An output that differs from its golden file only in CRLF against LF says so instead of a diff in
// which every line changed.
TEST_F(SuiteUpdate, OutputDifferingOnlyInLineEndingsSaysSo) {
    const Environment crlf_listing = {{"FAKE_VELL_STDOUT", "ID STATUS\\r\\n"},
                                      {"FAKE_VELL_STDERR", std::string(kListHint)}};
    const std::string report =
        "assertion `left == right` failed\n  left: [73, 68, 32, 83, 84, 65, 84, 85, 83, 13, 10]\n right: [73, 68, 32, "
        "83, 84, 65, 84, 85, 83, 10]";
    const Execution run = run_case("golden_list_empty", crlf_listing);
    EXPECT_EQ(run.standard_output,
              failed("golden_list_empty",
                     "standard output differs from " + golden_path("list_empty.stdout") +
                         " only in line endings: the output ends its lines with CRLF, the golden file with LF.\n" +
                         runs_section("golden_list_empty",
                                      {{E2eRoot::default_tool().string() + " list", 0,
                                        stream_section("standard output", "ID STATUS\r\n", "    | ID STATUS\\r\n"),
                                        kListHintError}}) +
                         "To accept the actual output, run:\n" + accept_line("golden_list_empty"),
                     list_output_position(), report));

    const Execution plain = run_case("golden_list_empty", with(crlf_listing, {{"GOLDEN_DIFF", "0"}}));
    EXPECT_EQ(plain.standard_output, failed("golden_list_empty", "", list_output_position(), report));
}

// A temporary folder that does not exist: the folder, the variable that named it and the reason.
TEST_F(SuiteUpdate, HomeThatCannotBeMadeNamesItsFolderAndVariable) {
    const std::string missing = (homes_.path() / "missing").string();
    const std::string report =
        "an operation expected to succeed returned an error: Os { code: 2, kind: NotFound, "
        "message: \"No such file or directory\" }";
    const std::vector<std::string> arguments = {"--exact", "golden_setup"};
    const Execution run = run_executable(GOLDEN_VELL_E2E_PATH, arguments, {{"TMPDIR", missing}});
    EXPECT_EQ(mask_run_details(run.standard_output),
              failed("golden_setup",
                     "could not make a sandbox home in " + missing +
                         ", the temporary folder TMPDIR names: No such file or directory (os error 2).\nSet TMPDIR "
                         "to a folder that exists and has room.\n",
                     case_position("golden_setup", "SandboxHome::create()"), report));

    const Execution plain =
        run_executable(GOLDEN_VELL_E2E_PATH, arguments, {{"TMPDIR", missing}, {"GOLDEN_DIFF", "0"}});
    EXPECT_EQ(mask_run_details(plain.standard_output),
              failed("golden_setup", "", case_position("golden_setup", "SandboxHome::create()"), report));
}

TEST_F(SuiteUpdate, UpdatedFileNeedsNoDiff) {
    const Execution run = run_case("golden_list_empty", with(kOddListing, {{"GOLDEN_UPDATE", "1"}}), true);
    EXPECT_EQ(run.standard_output,
              passed_showing("golden_list_empty", "updated " + golden_path("list_empty.stdout") + "\n"));
}

// ---- One command for the run -------------------------------------------------------------------

// Two cases whose exit codes changed and one whose marker is missing: after the summary, one command
// accepts the two, and a line says why the third is left out. Run as printed, it accepts them, and
// the next run passes; with hints off the run says nothing after its summary.
TEST_F(SuiteUpdate, OneCommandAcceptsEveryAcceptableCaseOfTheRun) {
    root_.write_golden("setup.exitcode", "7\n");
    root_.write_golden("stop_all.exitcode", "5\n");
    const std::vector<std::string> selected = {"golden_cleanup_session_empty", "golden_setup", "golden_stop_all",
                                               "golden_stop_nonexistent"};
    const Environment environment = with(kReadySetup, {{"TMPDIR", homes_.path().string()}});
    const std::vector<std::string> arguments = e2e::with(selecting(selected), {"--test-threads", "2"});

    const Execution run = run_executable(GOLDEN_VELL_E2E_PATH, arguments, environment);
    EXPECT_EQ(run.exit_code, 101);
    const std::string command =
        "GOLDEN_UPDATE=1 " + std::string(GOLDEN_VELL_E2E_PATH) + " --exact golden_setup golden_stop_all --show-output";
    EXPECT_EQ(run.standard_error, "To accept golden_setup and golden_stop_all in one run, run:\n    " + command +
                                      "\ngolden_stop_nonexistent is left out: update mode cannot accept this run: it "
                                      "records exit codes and outputs, not the other checks that fail.\n");

    const Execution accepted = run_executable("sh", {"-c", command}, environment);
    EXPECT_EQ(accepted.exit_code, 0) << accepted.standard_output;
    EXPECT_EQ(read_bytes(E2eRoot::golden_dir() / "setup.exitcode"), "0\n");
    EXPECT_EQ(read_bytes(E2eRoot::golden_dir() / "stop_all.exitcode"), "0\n");
    const Execution next =
        run_executable(GOLDEN_VELL_E2E_PATH,
                       e2e::with(selecting({"golden_setup", "golden_stop_all"}), {"--test-threads", "2"}), environment);
    EXPECT_EQ(next.exit_code, 0) << next.standard_output;
    EXPECT_EQ(next.standard_error, "");

    root_.write_golden("setup.exitcode", "7\n");
    const Execution plain = run_executable(GOLDEN_VELL_E2E_PATH, arguments, with(environment, {{"GOLDEN_DIFF", "0"}}));
    EXPECT_EQ(plain.exit_code, 101);
    EXPECT_EQ(plain.standard_error, "");
}

// A case that fails other than by a check, or only where update mode cannot help, leaves nothing to
// accept: the run offers no command.
TEST_F(SuiteUpdate, NoCommandForARunWithNothingToAccept) {
    const Execution run = run_executable(GOLDEN_VELL_E2E_PATH, {"--exact", "golden_stop_nonexistent", "golden_setup"},
                                         {{"TMPDIR", homes_.path().string()}, {"FAKE_VELL_STDERR", "READY:testid\\n"}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_error, "");
}

}  // namespace
}  // namespace golden::e2e
