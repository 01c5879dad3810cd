// The suite's cases against a scripted tool: byte-exact failure reports for every way the tool or
// the golden files can be wrong, the cases' tolerances, and the sandbox homes the tool is given.
//
// These tests run golden_vell_e2e, whose project root they rewrite, so each holds E2eRoot while it
// runs; the suite's temporary homes go into a fresh TMPDIR that must be empty afterwards.

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "platform/temp_dir.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;

// This is how Rust prints the system error ENOENT in its debug form. Reports about a tool, an
// override or a temporary directory that is not there end in this text, so it has to match to the
// byte.
constexpr std::string_view kNotFound = R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })";
// 8u << 20 is 8,388,608 bytes, far more than a pipe holds. A tool that writes this much blocks
// until the suite reads, so a suite that waited for the tool's exit first would hang.
constexpr std::size_t kEightMib = 8u << 20;

// The tables say "{8 MiB of x}" where a test needs that much data; it is made only when the test runs.
constexpr std::string_view kBigToken = "{8 MiB of x}";

// Replaces the first token only and hands back text without one unchanged. A message ending in the
// token keeps its opening words and grows by 8,388,608 letters.
std::string expand(std::string text) {
    if (const std::size_t at = text.find(kBigToken); at != std::string::npos) {
        text.replace(at, kBigToken.size(), std::string(kEightMib, 'x'));
    }
    return text;
}

// Base of the fixtures that run the suite as a child process. The child's TMPDIR is homes_, so
// whatever a case leaves behind is still there for TearDown to find once the child has ended.
class SuiteCase : public ::testing::Test {
protected:
    // Runs one case on one worker; the suite's homes go into homes_.
    Execution run_case(std::string_view name, Environment environment) {
        // golden_deliver is also the beginning of golden_deliver_no_target, so the name has to be
        // matched exactly for a run of one case to stay a run of one case.
        return run_suite({"--exact", std::string(name), "--test-threads", "1"}, std::move(environment));
    }

    Execution run_suite(std::vector<std::string> arguments, Environment environment) {
        // True when the caller gave no TMPDIR. A script that sets its own, such as
        // NoTemporaryDirectory, keeps it, and homes_ then simply stays empty.
        const bool own_tmpdir = std::none_of(environment.begin(), environment.end(),
                                             [](const auto& variable) { return variable.first == "TMPDIR"; });
        if (own_tmpdir) {
            environment.emplace_back("TMPDIR", homes_.path().string());
        }
        return run_executable(GOLDEN_VELL_E2E_PATH, arguments, environment);
    }

    // Runs after the test body, also when an ASSERT ended it early, and before the members are
    // destroyed. At this point homes_ still exists and can be looked into.
    void TearDown() override { EXPECT_TRUE(fs::is_empty(homes_.path())) << "a sandbox home outlived its case"; }

    // Declared first and so destroyed last: homes_ and the members of derived fixtures are gone
    // before the project root is given up.
    E2eRoot root_;
    platform::TempDir homes_ = fresh_dir();
};

// ---- Failure reports ----------------------------------------------------------------------------

struct FailureScript {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from the other labels in its table. GoogleTest stops at
    // registration otherwise.
    std::string label;
    std::string case_name;
    // Added to the child's environment. An escape written as \\n in the table leaves here as a
    // backslash and an n; the expected reports show that the fake tool writes it out as one line
    // feed.
    Environment environment;
    std::map<std::string, std::string> golden;  // replaced golden files
    // Golden files taken away before the run. ExitCodeMismatchLeavesStdoutFileUnread uses this as
    // proof of order: had the case read list_empty.stdout before checking the exit code, the
    // report would be about the missing file.
    std::vector<std::string> missing_golden;
    std::string_view position;  // the call in the case's body that reports, as case_position takes it
    // The report's text without the lines around it, which failed_run adds. It may hold the 8 MiB
    // token, which the test expands just before comparing.
    std::string message;
};

// These constants quote calls in the cases' own source, so a change to such a call there needs the
// same change here. In the raw literals the last parenthesis before the closing quote ends the
// literal, not the call: this text stops after .arg("testid") and leaves run( open.
constexpr std::string_view kRunSetup = R"(run(tool_command(home).arg("setup").arg("testid"))";
constexpr std::string_view kExitSetup = R"(check_exit(set_up, "setup"))";
constexpr std::string_view kExitList = R"(check_exit(listed, "list_empty"))";
constexpr std::string_view kStderrSetup = R"(check_stderr_contains(set_up, "READY:testid")";
constexpr std::string_view kMarkerFile = "GOLDEN_CHECK_AFTER(set_up, home.path()";
constexpr std::string_view kListOutput = R"(check_stdout(listed, "list_empty"))";
constexpr std::string_view kMakeHome = "SandboxHome::create()";
constexpr std::string_view kStderrUnknown = R"(check_stderr_contains(refused, "foobar")";
constexpr std::string_view kStderrNoTarget = R"(check_stderr_contains(refused, "NO_PERCH:nosuchid")";

// Builds the report for a golden exit code that is not a number in range. For "InvalidDigit" it
// ends in "ParseIntError { kind: InvalidDigit }", the debug form of Rust's integer parsing error.
std::string parse_failure(std::string_view kind) {
    return "an operation expected to succeed returned an error: ParseIntError { kind: " + std::string(kind) + " }";
}

// left is the code the tool ended with and right the one in the golden file, both as text. The key
// "setup" with "1" and "0" gives "exit code mismatch for setup", then "  left: 1" and " right: 0",
// where the uneven blanks line up the colons.
std::string exit_mismatch(std::string_view key, std::string_view left, std::string_view right) {
    return "assertion `left == right` failed: exit code mismatch for " + std::string(key) +
           "\n  left: " + std::string(left) + "\n right: " + std::string(right);
}

// Each row differs from a passing run in what its label names. In StdoutDiffersOnlyInLineEnds the
// tool writes a carriage return that the golden file lacks, so the left list has an extra 13
// before the final 10. The overflow rows sit one step outside a 32-bit signed integer: 2147483648
// is one above its largest value and -2147483649 one below its smallest. Rows that name no golden
// file run against those E2eRoot provides.
std::vector<FailureScript> failure_scripts() {
    return {
        {"ExitCodeMismatchStopsBeforeStderrCheck",
         "golden_setup",
         {{"FAKE_VELL_EXIT", "1"}},
         {},
         {},
         kExitSetup,
         exit_mismatch("setup", "1", "0")},
        {"ExitCodeMismatchLeavesStdoutFileUnread",
         "golden_list_empty",
         {{"FAKE_VELL_EXIT", "3"}},
         {},
         {"list_empty.stdout"},
         kExitList,
         exit_mismatch("list_empty", "3", "0")},
        {"SignalReadsAsMinusOne",
         "golden_setup",
         {{"FAKE_VELL_SIGNAL", "1"}},
         {},
         {},
         kExitSetup,
         exit_mismatch("setup", "-1", "0")},
        {"StderrWithoutMarker",
         "golden_setup",
         {{"FAKE_VELL_STDERR", "READY:other\\n"}},
         {},
         {},
         kStderrSetup,
         "setup stderr should contain 'READY:testid', got: READY:other\n"},
        {"StderrMarkerInOtherCase",
         "golden_setup",
         {{"FAKE_VELL_STDERR", "ready:testid"}},
         {},
         {},
         kStderrSetup,
         "setup stderr should contain 'READY:testid', got: ready:testid"},
        {"EmptyStderrEndsMessageInColonBlank",
         "golden_setup",
         {},
         {},
         {},
         kStderrSetup,
         "setup stderr should contain 'READY:testid', got: "},
        {"MarkerFileMissing",
         "golden_setup",
         {{"FAKE_VELL_STDERR", "READY:testid\\n"}},
         {},
         {},
         kMarkerFile,
         R"(assertion failed: home.path().join(".tuk/vellery/testid/ready").exists())"},
        {"StdoutDiffersOnlyInLineEnds",
         "golden_list_empty",
         {{"FAKE_VELL_STDOUT", "ID STATUS\\r\\n"}, {"FAKE_VELL_STDERR", std::string(kListHint)}, {"GOLDEN_DIFF", "0"}},
         {},
         {},
         kListOutput,
         "assertion `left == right` failed\n  left: [73, 68, 32, 83, 84, 65, 84, 85, 83, 13, 10]\n"
         " right: [73, 68, 32, 83, 84, 65, 84, 85, 83, 10]"},
        {"EmptyStdoutPrintsEmptyBrackets",
         "golden_list_empty",
         {{"GOLDEN_DIFF", "0"}},
         {{"list_empty.stdout", "OK\n"}},
         {},
         kListOutput,
         "assertion `left == right` failed\n  left: []\n right: [79, 75, 10]"},
        {"InvalidUtf8InStderrShownAsReplacement",
         "golden_unknown_cmd",
         {{"FAKE_VELL_EXIT", "2"}, {"FAKE_VELL_STDERR", "bad \\xff\\xfe byte\\n"}},
         {},
         {},
         kStderrUnknown,
         "unknown_cmd stderr should mention 'foobar', got: bad \xEF\xBF\xBD\xEF\xBF\xBD byte\n"},
        {"LongStderrReportWrittenWhole",
         "golden_unknown_cmd",
         {{"FAKE_VELL_EXIT", "2"}, {"FAKE_VELL_BIG_BYTES", std::to_string(kEightMib)}},
         {},
         {},
         kStderrUnknown,
         "unknown_cmd stderr should mention 'foobar', got: " + std::string(kBigToken)},
        {"ToolNotFound",
         "golden_setup",
         {{"VELL_BINARY", kToolText + ".missing"}},
         {},
         {},
         kRunSetup,
         "failed to run vell.sh setup testid: " + std::string(kNotFound)},
        {"EmptyOverrideIsUsedAsGiven",
         "golden_setup",
         {{"VELL_BINARY", ""}},
         {},
         {},
         kRunSetup,
         "failed to run vell.sh setup testid: " + std::string(kNotFound)},
        {"GoldenExitCodeMissing",
         "golden_setup",
         kReadySetup,
         {},
         {"setup.exitcode"},
         kExitSetup,
         "Failed to read " + kGoldenText + "/setup.exitcode: No such file or directory (os error 2)"},
        {"GoldenExitCodeNotUtf8",
         "golden_setup",
         kReadySetup,
         {{"setup.exitcode", "0\xff\n"}},
         {},
         kExitSetup,
         "Failed to read " + kGoldenText + "/setup.exitcode: stream did not contain valid UTF-8"},
        {"GoldenExitCodeWord",
         "golden_setup",
         kReadySetup,
         {{"setup.exitcode", "two\n"}},
         {},
         kExitSetup,
         parse_failure("InvalidDigit")},
        {"GoldenExitCodeBlank",
         "golden_setup",
         kReadySetup,
         {{"setup.exitcode", " \t\n"}},
         {},
         kExitSetup,
         parse_failure("Empty")},
        {"GoldenExitCodeSignAlone",
         "golden_setup",
         kReadySetup,
         {{"setup.exitcode", "-"}},
         {},
         kExitSetup,
         parse_failure("InvalidDigit")},
        {"GoldenExitCodeTooLarge",
         "golden_setup",
         kReadySetup,
         {{"setup.exitcode", "2147483648"}},
         {},
         kExitSetup,
         parse_failure("PosOverflow")},
        {"GoldenExitCodeTooSmall",
         "golden_setup",
         kReadySetup,
         {{"setup.exitcode", "-2147483649"}},
         {},
         kExitSetup,
         parse_failure("NegOverflow")},
        {"GoldenStdoutMissing",
         "golden_list_empty",
         {{"FAKE_VELL_STDERR", std::string(kListHint)}},
         {},
         {"list_empty.stdout"},
         kListOutput,
         "Failed to read " + kGoldenText + "/list_empty.stdout: No such file or directory (os error 2)"},
        {"ShellFormPipesTheEchoedLine",
         "golden_deliver_no_target",
         {{"FAKE_VELL_EXIT", "1"}, {"FAKE_VELL_ECHO_STDIN", "stderr"}},
         {},
         {},
         kStderrNoTarget,
         "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: msg\n"},
        {"NoTemporaryDirectory",
         "golden_setup",
         {{"TMPDIR", kToolText + ".missing"}},
         {},
         {},
         kMakeHome,
         "an operation expected to succeed returned an error: " + std::string(kNotFound)},
    };
}

// Names the script in test output instead of dumping its bytes.
void PrintTo(const FailureScript& script, std::ostream* out) { *out << script.label; }

class SuiteFailure : public SuiteCase, public ::testing::WithParamInterface<FailureScript> {};

// The golden files are changed before the child starts, since it is the child that reads them.
// Each script is a test of its own with a fresh fixture, so one script's changes are not carried
// along in the next one's members.
TEST_P(SuiteFailure, ReportsExactly) {
    const FailureScript& script = GetParam();
    for (const auto& [file, bytes] : script.golden) {
        root_.write_golden(file, expand(bytes));
    }
    for (const std::string& file : script.missing_golden) {
        root_.remove_golden(file);
    }
    // The report alone: the hints that come before some of them have tests of their own.
    Environment environment = script.environment;
    // Two of the scripts carry this variable already. It then appears twice with the same value,
    // so it makes no difference which of the two the child sees.
    environment.emplace_back("GOLDEN_DIFF", "0");
    const Execution run = run_case(script.case_name, environment);
    const std::string position = case_position(script.case_name, script.position);
    // 101 is the exit code of a Rust test program with a failed test, and the suite keeps to it.
    EXPECT_EQ(run.exit_code, 101);
    // The whole output is compared, not searched for the message, so a stray line before or after
    // the report fails the test as well.
    EXPECT_EQ(mask_run_details(run.standard_output), failed_run(script.case_name, position, expand(script.message)));
}

// The label lambda gives names such as Scripts/SuiteFailure.ReportsExactly/ToolNotFound, which can
// be picked with a filter. Without it the tests would be numbered and their names would shift when
// a row is inserted.
INSTANTIATE_TEST_SUITE_P(Scripts, SuiteFailure, ::testing::ValuesIn(failure_scripts()),
                         [](const auto& info) { return info.param.label; });

// ---- Runs that pass -----------------------------------------------------------------------------

struct PassScript {
    std::string label;
    std::string case_name;
    Environment environment;
    std::map<std::string, std::string> golden;
};

// Rows that look wrong but have to pass. "+2" counts as 2, and white space around the digit is
// dropped, including the ideographic space and the no-break space given here as UTF-8 bytes. A
// directory named ready is enough because the case asks only whether the path exists. In
// FailedListenerSetupIsNotChecked each tool run exits with 1, the setup run too, yet only the
// deliver run's code is compared.
std::vector<PassScript> pass_scripts() {
    // Makes the tool write 8 MiB to standard output and to standard error. A suite that read one
    // stream to its end before turning to the other would hang, with the tool blocked on the full
    // second pipe.
    const Environment list_big = {{"FAKE_VELL_BIG_BYTES", std::to_string(kEightMib)},
                                  {"FAKE_VELL_STDERR", std::string(kListHint)}};
    return {
        {"ExitCodeWithPlusSign",
         "golden_unknown_cmd",
         {{"FAKE_VELL_EXIT", "2"}, {"FAKE_VELL_STDERR", "vell: unknown command 'foobar'\\nUsage: vell\\n"}},
         {{"unknown_cmd.exitcode", "+2"}}},
        {"ExitCodeWithBlanksAround", "golden_setup", kReadySetup, {{"setup.exitcode", " 0\n"}}},
        {"ExitCodeWithUnicodeWhiteSpace",
         "golden_setup",
         kReadySetup,
         {{"setup.exitcode", "\xE3\x80\x80\t0\xC2\xA0\r\n"}}},
        {"MarkerInTheMiddleOfALine",
         "golden_setup",
         {{"FAKE_VELL_STDERR", "xxREADY:testidyy"}, {"FAKE_VELL_MARKER", "file"}},
         {}},
        {"DirectoryNamedReady",
         "golden_setup",
         {{"FAKE_VELL_STDERR", "READY:testid\\n"}, {"FAKE_VELL_MARKER", "dir"}},
         {}},
        {"FailedListenerSetupIsNotChecked",
         "golden_deliver",
         {{"FAKE_VELL_EXIT", "1"}, {"FAKE_VELL_STDERR", "SENT:recvr"}},
         {{"deliver.exitcode", "1"}}},
        {"DirectFormSeesEndOfInput",
         "golden_list_empty",
         {{"FAKE_VELL_ECHO_STDIN", "stdout"}, {"FAKE_VELL_STDERR", std::string(kListHint)}},
         {{"list_empty.stdout", ""}}},
        {"EightMebibytesOnBothStreams", "golden_list_empty", list_big, {{"list_empty.stdout", std::string(kBigToken)}}},
    };
}

// Has to stay in the namespace of PassScript, where GoogleTest finds it by argument-dependent
// lookup. Without it a failure would print the object's raw bytes.
void PrintTo(const PassScript& script, std::ostream* out) { *out << script.label; }

class SuitePass : public SuiteCase, public ::testing::WithParamInterface<PassScript> {};

// Unlike the failure tests this one leaves GOLDEN_DIFF alone, and it does not look at standard
// error.
TEST_P(SuitePass, Passes) {
    const PassScript& script = GetParam();
    for (const auto& [file, bytes] : script.golden) {
        root_.write_golden(file, expand(bytes));
    }
    const Execution run = run_case(script.case_name, script.environment);
    EXPECT_EQ(run.exit_code, 0) << run.standard_output;
    // Exit code 0 alone would not show that the case ran, as a run that selected nothing could end
    // the same way. The full output has to name the case.
    EXPECT_EQ(mask_run_details(run.standard_output), passed_run(script.case_name));
}

INSTANTIATE_TEST_SUITE_P(Scripts, SuitePass, ::testing::ValuesIn(pass_scripts()),
                         [](const auto& info) { return info.param.label; });

// ---- What the tool is given ---------------------------------------------------------------------

struct Invocation {
    // The members follow the order of the tab-separated fields in a log line, because read_log
    // fills them by position. Moving one here means moving it there too.
    std::string command_line;
    std::string home, userprofile, tuk_home, vell, live, settings;
    std::vector<std::string> home_entries;
};

// Turns the fake tool's log into one entry per run, in the order the lines were written. A tab
// inside a value would shift the fields after it.
std::vector<Invocation> read_log(const fs::path& log) {
    std::vector<Invocation> invocations;
    std::istringstream lines(read_bytes(log));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) {
            fields.push_back(field);
        }
        // getline yields no field after a trailing tab, so a line whose last value is empty comes
        // out short. Padding to eight keeps fields[7] valid, with an empty string for whatever was
        // not there.
        fields.resize(8);
        Invocation invocation{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], {}};
        std::istringstream entries(fields[7]);
        // Entries are split at white space, so a path with a blank in it would come out as two.
        for (std::string entry; entries >> entry;) {
            invocation.home_entries.push_back(entry);
        }
        // A directory can be listed in any order, so the entries are sorted to be comparable with
        // a fixed list.
        std::sort(invocation.home_entries.begin(), invocation.home_entries.end());
        invocations.push_back(std::move(invocation));
    }
    return invocations;
}

// Logs and links to the tool go into scratch_ and not into homes_, which has to be empty when
// TearDown looks.
class SuiteSandbox : public SuiteCase {
protected:
    platform::TempDir scratch_ = fresh_dir();
    // Built from scratch_, so it must stay declared after it.
    fs::path log_ = scratch_.path() / "invocations.log";
};

TEST_F(SuiteSandbox, EveryCaseGetsItsOwnFreshHome) {
    // Each case that gets that far fails its own stderr check; only golden_deliver passes, so that
    // it runs the tool three times.
    std::vector<std::string> arguments = selecting(kKnownCaseNames);
    // Four workers let the cases overlap, so a home shared between two of them would show up as
    // too few homes below.
    arguments.insert(arguments.end(), {"--test-threads", "4"});
    const Execution run = run_suite(arguments, {{"FAKE_VELL_LOG", log_.string()}, {"FAKE_VELL_STDERR", "SENT:recvr"}});
    EXPECT_EQ(run.exit_code, 101);
    const std::vector<Invocation> invocations = read_log(log_);
    // Nine cases run the tool, eight of them once and golden_deliver three times: 8 + 3 = 11.
    ASSERT_EQ(invocations.size(), 11u);  // golden_deliver runs the tool three times in one home

    const std::string settings =
        R"({"env":{"VELL":")" + kToolText + R"(","LIVE":")" + kToolText + R"( live"},"hooks":{}})";
    std::map<std::string, std::vector<std::string>> command_lines_by_home;
    for (const Invocation& invocation : invocations) {
        SCOPED_TRACE(invocation.command_line);
        // The home lies directly in the TMPDIR that run_suite set, which shows that the suite took
        // the variable into account.
        EXPECT_EQ(fs::path(invocation.home).parent_path(), homes_.path());
        EXPECT_EQ(invocation.userprofile, invocation.home);
        EXPECT_EQ(invocation.tuk_home, invocation.home + "/.tuk");
        EXPECT_EQ(invocation.vell, kToolText);
        EXPECT_EQ(invocation.live, kToolText + " live");
        EXPECT_EQ(invocation.settings, settings);
        command_lines_by_home[invocation.home].push_back(invocation.command_line);
    }
    EXPECT_EQ(command_lines_by_home.size(), 9u);
    for (const auto& home_and_lines : command_lines_by_home) {
        // Not a structured binding: clang 14 cannot capture one in the lambda below.
        const std::string& home = home_and_lines.first;
        // Only the first run in a home has to find it fresh, as later ones may see what earlier
        // ones left. The runs of one case follow each other, so the first log line with this home
        // is its first run even when lines of other workers lie in between.
        const auto first = std::find_if(invocations.begin(), invocations.end(),
                                        [&](const Invocation& invocation) { return invocation.home == home; });
        EXPECT_EQ(first->home_entries, (std::vector<std::string>{".claude", ".claude/settings.json"}))
            << first->command_line;
    }
}

// The XDG base folders of the user's session would send the tool to the user's own files; one
// the session leaves unset already means a place under HOME, and stays unset.
TEST_F(SuiteSandbox, InheritedBaseFoldersPointIntoTheHome) {
    struct Inherited {
        Environment set;
        std::vector<std::string> expected;  // "NAME=" and the value's part after the home
    };
    // The expected lines are in sorted order because the lines read from the log are sorted before
    // the comparison.
    const Inherited all{{{"XDG_CONFIG_HOME", "/real/config"},
                         {"XDG_DATA_HOME", "/real/data"},
                         {"XDG_STATE_HOME", "/real/state"},
                         {"XDG_CACHE_HOME", "/real/cache"}},
                        {"XDG_CACHE_HOME=/.cache", "XDG_CONFIG_HOME=/.config", "XDG_DATA_HOME=/.local/share",
                         "XDG_STATE_HOME=/.local/state"}};
    // A variable that is set but empty counts as inherited: XDG_CONFIG_HOME has no value here and
    // must still be pointed into the home.
    const Inherited some{{{"XDG_CONFIG_HOME", ""}, {"XDG_CACHE_HOME", "/real/cache"}},
                         {"XDG_CACHE_HOME=/.cache", "XDG_CONFIG_HOME=/.config"}};
    const Inherited none{{}, {}};
    for (const Inherited& inherited : {all, some, none}) {
        // The sets hold 4, 2 and 0 variables, so each run gets a log of its own. A further set
        // needs a different size, or it would share a log with an earlier one.
        const fs::path log = scratch_.path() / ("environment-" + std::to_string(inherited.set.size()));
        const Execution run =
            run_case("golden_setup", with(with(kReadySetup, inherited.set), {{"FAKE_VELL_ENV_LOG", log.string()}}));
        EXPECT_EQ(mask_run_details(run.standard_output), passed_run("golden_setup"));
        std::string home;
        std::vector<std::string> base_folders;
        for (const std::string& line : lines_of(read_bytes(log))) {
            if (line.starts_with("HOME=")) {
                home = line.substr(5);
            } else if (line.starts_with("XDG_")) {
                // Collects whatever begins with XDG_, not just the four names above, so a variable
                // of that kind that nobody expected fails the comparison.
                base_folders.push_back(line);
            }
        }
        ASSERT_FALSE(home.empty()) << read_bytes(log);
        std::vector<std::string> expected;
        for (const std::string& folder : inherited.expected) {
            // Index of the first character after the equals sign, where the home is put in. In
            // "XDG_CACHE_HOME=/.cache" the sign is at 14, so value is 15, and a home of /tmp/h
            // gives "XDG_CACHE_HOME=/tmp/h/.cache".
            const std::size_t value = folder.find('=') + 1;
            expected.push_back(folder.substr(0, value) + home + folder.substr(value));
        }
        std::sort(base_folders.begin(), base_folders.end());
        EXPECT_EQ(base_folders, expected) << inherited.set.size() << " inherited";
    }
}

TEST_F(SuiteSandbox, OverrideRunsDirectFormsWhileShellFormRunsDefaultTool) {
    const fs::path override_tool = scratch_.path() / "override-vell";
    // The link leads to the same fake tool under another path, so the logged command line tells
    // which of the two paths was run.
    fs::create_symlink(FAKE_VELL_PATH, override_tool);
    const Execution run = run_case("golden_deliver", {{"VELL_BINARY", override_tool.string()},
                                                      {"FAKE_VELL_LOG", log_.string()},
                                                      {"FAKE_VELL_STDERR", "SENT:recvr"}});
    EXPECT_EQ(mask_run_details(run.standard_output), passed_run("golden_deliver"));
    const std::vector<Invocation> invocations = read_log(log_);
    // Has to be an ASSERT: the lines below index three entries and would read past the end of a
    // shorter log.
    ASSERT_EQ(invocations.size(), 3u);
    EXPECT_EQ(invocations[0].command_line, override_tool.string() + " setup recvr");
    EXPECT_EQ(invocations[0].vell, override_tool.string());
    EXPECT_EQ(invocations[1].command_line, kToolText + " deliver recvr senderid");
    EXPECT_EQ(invocations[1].vell, kToolText);
    EXPECT_EQ(invocations[1].live, kToolText + " live");
    EXPECT_EQ(invocations[2].command_line, override_tool.string() + " stop recvr");
    for (const Invocation& invocation : invocations) {
        // The settings file names the default tool in all three runs, also in the two that were
        // started through the override.
        EXPECT_EQ(invocation.settings,
                  R"({"env":{"VELL":")" + kToolText + R"(","LIVE":")" + kToolText + R"( live"},"hooks":{}})");
    }
}

// The two cases whose shell lines ran the default tool are named once, after the run, whichever
// way they ended; a run of direct cases alone, one without an override, or one with hints off,
// says nothing.
TEST_F(SuiteSandbox, OverrideNamesTheCasesWhoseShellLinesRanTheDefaultToolOnce) {
    const fs::path override_tool = scratch_.path() / "override-vell";
    fs::create_symlink(FAKE_VELL_PATH, override_tool);
    const Environment overridden{{"VELL_BINARY", override_tool.string()}, {"FAKE_VELL_STDERR", "SENT:recvr"}};
    // The scripted marker lets golden_deliver pass while the other two fail, hence 101.
    // golden_setup has no shell line and must be absent from the note.
    const Execution both = run_suite(
        {"--exact", "golden_deliver", "golden_deliver_no_target", "golden_setup", "--test-threads", "2"}, overridden);
    EXPECT_EQ(both.exit_code, 101) << both.standard_output;
    EXPECT_EQ(both.standard_error,
              "note: VELL_BINARY is set, but the shell lines of golden_deliver and "
              "golden_deliver_no_target ran the default tool, " +
                  kToolText + "\n");
    const Execution one = run_case("golden_deliver", overridden);
    EXPECT_EQ(one.exit_code, 0) << one.standard_output;
    EXPECT_EQ(
        one.standard_error,
        "note: VELL_BINARY is set, but the shell lines of golden_deliver ran the default tool, " + kToolText + "\n");
    // Only standard error is compared in these three runs, so it does not matter here whether the
    // cases themselves pass.
    EXPECT_EQ(run_case("golden_stop_all", overridden).standard_error, "");
    EXPECT_EQ(run_case("golden_deliver", {{"FAKE_VELL_STDERR", "SENT:recvr"}}).standard_error, "");
    EXPECT_EQ(run_case("golden_deliver", with(overridden, {{"GOLDEN_DIFF", "0"}})).standard_error, "");
}

TEST_F(SuiteSandbox, OverrideThatIsNotTextRunsTheToolItsBytesName) {
    // The byte 0xFF never occurs in valid UTF-8. A suite that converted the path to text on the
    // way would look for a different file name and not find the link.
    const fs::path override_tool = scratch_.path() / "vell-\xff";
    fs::create_symlink(FAKE_VELL_PATH, override_tool);
    // Without its own tool the project cannot stand in for the override unnoticed.
    root_.remove_tool();
    const Execution run = run_case("golden_setup", {{"VELL_BINARY", override_tool.string()},
                                                    {"FAKE_VELL_LOG", log_.string()},
                                                    {"FAKE_VELL_STDERR", "READY:testid"},
                                                    {"FAKE_VELL_MARKER", "file"}});
    EXPECT_EQ(mask_run_details(run.standard_output), passed_run("golden_setup"));
    const std::vector<Invocation> invocations = read_log(log_);
    ASSERT_EQ(invocations.size(), 1u);
    EXPECT_EQ(invocations[0].command_line, override_tool.string() + " setup testid");
    EXPECT_EQ(invocations[0].vell, override_tool.string());
}

TEST_F(SuiteSandbox, OverrideToMissingFileFailsEachDirectRunWithItsOwnMessage) {
    const std::string missing = (scratch_.path() / "missing-vell").string();
    // No case is named, so the whole suite runs and one run yields the messages of all the cases
    // at once.
    const Execution run = run_suite({"--test-threads", "2"}, {{"VELL_BINARY", missing}});
    EXPECT_EQ(run.exit_code, 101);
    for (const std::string_view message :
         {"failed to run vell.sh list: ", "failed to run vell.sh foobar: ", "failed to run vell.sh stop nosuchid: ",
          "failed to run vell.sh cleanup-session: ", "failed to run vell.sh session-resume: ",
          "failed to run vell.sh setup testid: ", "failed to run vell.sh stop --all: ", "setup recvr failed: "}) {
        // The message and the reason are searched for as one string, so the reason has to follow
        // directly. A message paired with some other error does not count.
        EXPECT_NE(run.standard_output.find(std::string(message) + std::string(kNotFound)), std::string::npos)
            << message;
    }
    // The shell form still runs the default tool, which the unscripted fake answers with exit 0.
    EXPECT_NE(run.standard_output.find(exit_mismatch("deliver_no_target", "0", "1")), std::string::npos);
}

// ---- The entry and the registry against the source ----------------------------------------------

TEST(SuiteEntry, ArgumentThatIsNotTextIsAFatalStopOnMain) {
    // --list is valid by itself, yet standard output has to stay empty: the bad argument must stop
    // the program before it lists anything.
    const Execution run = run_executable(GOLDEN_VELL_PATH, {"--list", "bad\xff"});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(mask_run_details(run.standard_error),
              "\nthread 'main' (TID) panicked at " + suite_position("golden::fatal_stop(\"a process argument") +
                  ":\na process argument is not valid Unicode text\n" + std::string(kBacktraceNote));
}

TEST(SuiteRegistry, PositionsPointAtTheCaseFunctionNames) {
    // Asks for the list as JSON because those events carry the source positions that are checked
    // below against the source file itself.
    const Execution listing = run_executable(GOLDEN_VELL_PATH, {"--list", "--format", "json", "-Z", "unstable-options"},
                                             {{"GOLDEN_UNSTABLE", ""}});
    ASSERT_EQ(listing.exit_code, 0) << listing.standard_error;
    std::vector<std::string> source_lines;
    std::istringstream source(read_bytes(fs::path(GOLDEN_SOURCE_DIR) / "tests" / "golden_vell.cpp"));
    for (std::string line; std::getline(source, line);) {
        source_lines.push_back(line);
    }
    // The groups are name, path, start line, start column, end line and end column, in that order.
    // The literals use the delimiter re because the pattern itself contains a parenthesis followed
    // by a quote, which would end a plain raw literal.
    static const std::regex kDiscovered(R"re("name": "(\w+)", .*"source_path": "([^"]*)", )re"
                                        R"re("start_line": (\d+), "start_col": (\d+), )re"
                                        R"re("end_line": (\d+), "end_col": (\d+))re");
    std::vector<std::string> names;
    std::istringstream events(listing.standard_output);
    for (std::string event; std::getline(events, event);) {
        std::smatch field;
        // Events without a position are passed over. Should the pattern stop matching the case
        // events, names stays short and the last comparison fails, so the test cannot pass by
        // checking nothing.
        if (!std::regex_search(event, field, kDiscovered)) {
            continue;
        }
        const std::string name = field[1];
        const std::size_t line = std::stoul(field[3]);
        const std::size_t start = std::stoul(field[4]);
        names.push_back(name);
        SCOPED_TRACE(name);
        EXPECT_EQ(field[2].str(), "tests/golden_vell.cpp");
        EXPECT_EQ(field[5].str(), field[3].str());
        // The end column is one past the name's last character. "GOLDEN_CASE(" takes 12 columns,
        // so golden_setup, 12 letters long, starts at column 13 and ends at 25.
        EXPECT_EQ(std::stoul(field[6]) - start, name.size());
        // Lines and columns count from 1. A zero would wrap around in the subtractions below, and
        // a line beyond the file would index past the vector, so these checks end the test first.
        ASSERT_GE(line, 1u);
        ASSERT_LE(line, source_lines.size());
        ASSERT_GE(start, 1u);
        const std::string& source_line = source_lines[line - 1];
        EXPECT_EQ(source_line.substr(start - 1, name.size()), name) << source_line;
        // The name ends at a closing parenthesis, or at the comma before the markers.
        EXPECT_NE(std::string_view(",)").find(source_line.substr(start - 1 + name.size(), 1)), std::string_view::npos)
            << source_line;
        EXPECT_EQ(source_line.substr(0, start - 1), "GOLDEN_CASE(");
    }
    // Compares the order as well as the names, so a case that is missing, listed twice or out of
    // place fails here.
    EXPECT_EQ(names, listed_case_names());
}

}  // namespace
}  // namespace golden::e2e
