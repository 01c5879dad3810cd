// End-to-end tests of the Windows build: golden_vell.exe run as a child process (under Wine when
// cross-built), against the stand-in vell.exe and a tool that always fails. No bash is on the
// Windows program search path, so the shell-form cases fail to start; every other case of the
// suite's listing is expected to pass. A case added in the shell form belongs in kShellCases.
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <algorithm>

#include <gtest/gtest.h>

#include "e2e/terse_listing.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/temp_dir.h"

namespace golden {
namespace {

using e2e::names_in_terse_listing;
using Environment = std::vector<std::pair<std::string, std::string>>;

// The tests below state the size of this list as a literal 2 in their totals, and
// ShellFormCasesFailToStartWithoutBash lists one message for each name. A name added here needs
// those changed with it.
constexpr std::string_view kShellCases[] = {"golden_deliver", "golden_deliver_no_target"};
// The JSON and JUnit formats are behind -Z unstable-options, which this variable permits.
const Environment kUnstable = {{"GOLDEN_UNSTABLE", "1"}};

// Returns a value, so it cannot use the ASSERT macros, which return nothing. A suite that does not
// start is recorded as a failure and gives an empty output, and the caller carries on with that.
platform::ProcessOutput run_suite(std::vector<std::string> arguments, Environment environment = {}) {
    platform::Result<platform::ProcessOutput> output =
        platform::run_process({GOLDEN_VELL_PATH, std::move(arguments), std::move(environment)});
    if (!output) {
        ADD_FAILURE() << "cannot run " << GOLDEN_VELL_PATH << ": " << output.error().diagnostic();
        return {};
    }
    // A Windows stream in text mode would turn each \n into \r\n. Checked for every run made here,
    // because the expected texts below are written with \n alone.
    EXPECT_EQ(output.value().standard_output.find('\r'), std::string::npos) << output.value().standard_output;
    EXPECT_EQ(output.value().standard_error.find('\r'), std::string::npos) << output.value().standard_error;
    return std::move(output).value();
}

// Gives one --skip pair for each name: --skip golden_deliver --skip golden_deliver_no_target.
std::vector<std::string> skipping_shell_cases() {
    std::vector<std::string> arguments;
    for (std::string_view name : kShellCases) {
        arguments.insert(arguments.end(), {"--skip", std::string(name)});
    }
    return arguments;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Every case of the suite, as its terse listing names them; listed once.
const std::vector<std::string>& listed_cases() {
    // Initialized on the first call, so the suite is listed by one child process however many
    // tests ask. If that run cannot start, the failure is recorded in the test that happened to
    // ask first.
    static const std::vector<std::string> kNames =
        names_in_terse_listing(run_suite({"--list", "--format", "terse"}).standard_output);
    return kNames;
}

// The listed cases that run the tool directly, without bash.
std::vector<std::string> direct_cases() {
    // A copy, since the erasing below must not touch the shared listing. With nine cases listed
    // and two in the shell form, seven remain, in the listing's order.
    std::vector<std::string> names = listed_cases();
    std::erase_if(
        names, [](const std::string& name) { return std::ranges::find(kShellCases, name) != std::end(kShellCases); });
    return names;
}

// Taking the totals from the listing lets a new direct case change the expected numbers without an
// edit to the tests.
std::string count_of(const std::vector<std::string>& names) { return std::to_string(names.size()); }

// The names are spelled out here instead of taken from listed_cases(), so that a case renamed or
// removed shows up as a difference. The whole output is compared, which also fixes the order and
// the closing count.
TEST(SuiteWindowsTest, ListsTheNineCases) {
    platform::ProcessOutput output =
        run_suite({"--list", "--exact", "golden_cleanup_session_empty", "golden_deliver", "golden_deliver_no_target",
                   "golden_list_empty", "golden_session_resume_empty", "golden_setup", "golden_stop_all",
                   "golden_stop_nonexistent", "golden_unknown_cmd"});
    EXPECT_EQ(output.exit_code, 0);
    EXPECT_EQ(output.standard_output,
              "golden_cleanup_session_empty: test\n"
              "golden_deliver: test\n"
              "golden_deliver_no_target: test\n"
              "golden_list_empty: test\n"
              "golden_session_resume_empty: test\n"
              "golden_setup: test\n"
              "golden_stop_all: test\n"
              "golden_stop_nonexistent: test\n"
              "golden_unknown_cmd: test\n"
              "\n"
              "9 tests, 0 benchmarks\n");
    EXPECT_EQ(output.standard_error, "");
}

TEST(SuiteWindowsTest, DirectCasesPassAgainstTheStandInTool) {
    platform::ProcessOutput output = run_suite(skipping_shell_cases());
    EXPECT_EQ(output.exit_code, 0) << output.standard_output;
    for (const std::string& name : direct_cases()) {
        // The words around the name and the line's end make it match as a whole: golden_deliver
        // would not be found in the line of golden_deliver_no_target.
        EXPECT_TRUE(contains(output.standard_output, "test " + name + " ... ok\n")) << name;
    }
    // The text stops before the running time, which differs from run to run. With nine cases it
    // reads 7 passed and 2 filtered out.
    EXPECT_TRUE(contains(output.standard_output, "test result: ok. " + count_of(direct_cases()) +
                                                     " passed; 0 failed; 0 ignored; 0 measured; 2 filtered out;"))
        << output.standard_output;
}

TEST(SuiteWindowsTest, ShellFormCasesFailToStartWithoutBash) {
    platform::ProcessOutput output = run_suite({});
    EXPECT_EQ(output.exit_code, 101);
    for (const std::string& name : direct_cases()) {
        EXPECT_TRUE(contains(output.standard_output, "test " + name + " ... ok\n")) << name;
    }
    for (std::string_view name : kShellCases) {
        EXPECT_TRUE(contains(output.standard_output, "test " + std::string(name) + " ... FAILED\n")) << name;
    }
    for (std::string_view message : {"deliver failed", "deliver_no_target failed"}) {
        EXPECT_TRUE(
            contains(output.standard_output, std::string(message) + ": Os { code: 2, kind: NotFound, message: \""))
            << message << "\n"
            << output.standard_output;
    }
    // The hint before each says what is missing, where a Windows user gets it, and how to run the
    // other cases, which do not need it.
    EXPECT_TRUE(contains(output.standard_output,
                         "could not run bash: the cases that pipe text into the tool run it through bash, which must "
                         "be on the program search path (PATH); the cases that run the tool directly run without "
                         "it.\n"
                         "Git for Windows, MSYS2 and Cygwin each bring a bash that runs Windows programs: put the "
                         "folder of its bash.exe on PATH. The WSL bash.exe (in System32 or WindowsApps) cannot run "
                         "the tool at its Windows path and is passed over.\n"
                         "To run only those, add --skip deliver.\n"))
        << output.standard_output;
    EXPECT_TRUE(contains(output.standard_output, "test result: FAILED. " + count_of(direct_cases()) +
                                                     " passed; 2 failed; 0 ignored; 0 measured; 0 filtered out;"))
        << output.standard_output;
}

// A bash.exe that is found but is no program is not a bash to install: the hint says it could not
// be started, and the error after it says why.
TEST(SuiteWindowsTest, BashThatCannotStartIsNamedSo) {
    platform::Result<platform::TempDir> dir = platform::TempDir::create();
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(platform::write_file(dir.value().path() / "bash.exe", "not a program\n").ok());
    const platform::ProcessOutput output =
        run_suite({"--exact", "golden_deliver"}, {{"PATH", dir.value().path().string()}});
    EXPECT_EQ(output.exit_code, 101);
    EXPECT_TRUE(contains(output.standard_output,
                         "could not start the bash found on the program search path (PATH); the cases that run the "
                         "tool directly run without it.\n"))
        << output.standard_output;
    EXPECT_FALSE(contains(output.standard_output, "Git for Windows")) << output.standard_output;
}

// A failed exit check, the only check of golden_stop_all: the golden file's path with one kind of
// separator, and the accept command in the forms cmd.exe and PowerShell run, each setting the
// variables for that one run only.
TEST(SuiteWindowsTest, AcceptCommandComesInTheFormsOfTheWindowsShells) {
    const platform::ProcessOutput output =
        run_suite({"--exact", "golden_stop_all"}, {{"VELL_BINARY", FAILING_TOOL_PATH}});
    const std::string& text = output.standard_output;
    const std::size_t mismatch = text.find("stop_all.exitcode holds exit code 0; the tool exited with 3.\n");
    ASSERT_NE(mismatch, std::string::npos) << text;
    const std::size_t line_start = text.rfind('\n', mismatch) + 1;
    const std::string path = text.substr(line_start, mismatch - line_start);
    EXPECT_TRUE(path.ends_with("\\tests\\golden\\vell\\")) << path;
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
    const std::string tool(FAILING_TOOL_PATH);
    EXPECT_TRUE(contains(text, "To accept the new exit code, run:\n    cmd.exe:    cmd /d /v:off /c set VELL_BINARY=" +
                                   tool + "^&^& set GOLDEN_UPDATE=1^&^& ^\""))
        << text;
    // The run's line is for cmd.exe too.
    EXPECT_TRUE(contains(text, "\nrun 1: cmd /d /v:off /c set HOME=")) << text;
    EXPECT_TRUE(contains(text,
                         ".exe^\" --exact golden_stop_all --show-output\n    PowerShell: & { $tool = "
                         "$env:VELL_BINARY; $update = $env:GOLDEN_UPDATE; $env:VELL_BINARY = '" +
                             tool + "'; $env:GOLDEN_UPDATE = '1'; try { & '"))
        << text;
    EXPECT_TRUE(contains(text,
                         ".exe' --exact golden_stop_all --show-output } finally { $env:VELL_BINARY = $tool; "
                         "$env:GOLDEN_UPDATE = $update } }\n"))
        << text;
    EXPECT_FALSE(contains(text, "GOLDEN_UPDATE=1 ")) << "no POSIX form: " << text;
}

// After the summary of a run in which golden_stop_all failed on its exit code alone.
const std::string kAcceptStopAll = "To accept golden_stop_all in one run, run:\n    cmd.exe:    cmd /d /v:off /c ";

// The home of the failed case is kept in the folder TMP names, named on standard error, and holds
// the cmd.exe script that repeats the case's run.
TEST(SuiteWindowsTest, KeptHomeHoldsTheCmdScript) {
    platform::Result<platform::TempDir> homes = platform::TempDir::create();
    ASSERT_TRUE(homes.ok());
    const std::string homes_text = homes.value().path().string();
    const platform::ProcessOutput output =
        run_suite({"--exact", "golden_stop_all"},
                  {{"VELL_BINARY", FAILING_TOOL_PATH}, {"GOLDEN_KEEP_HOMES", "failed"}, {"TMP", homes_text}});
    EXPECT_EQ(output.exit_code, 101);
    const std::string prefix = "kept the home of golden_stop_all: ";
    ASSERT_TRUE(output.standard_error.starts_with(prefix)) << output.standard_error;
    // The line that names the home comes first; the command that accepts the run follows it.
    const std::size_t home_end = output.standard_error.find('\n');
    const std::string home = output.standard_error.substr(prefix.size(), home_end - prefix.size());
    EXPECT_TRUE(output.standard_error.substr(home_end + 1).starts_with(kAcceptStopAll)) << output.standard_error;
    EXPECT_TRUE(home.starts_with(homes_text)) << home;
    const platform::Result<std::string> script = platform::read_file(std::filesystem::path(home) / "reproduce.cmd");
    ASSERT_TRUE(script.ok()) << home;
    EXPECT_TRUE(script.value().starts_with("@echo off\r\n")) << script.value();
    EXPECT_TRUE(contains(script.value(), std::string(FAILING_TOOL_PATH) + "\" stop --all <NUL >\"%streams%\\1.out\" "
                                                                          "2>\"%streams%\\1.err\"\r\n"))
        << script.value();
    // Run by cmd.exe, it repeats the run and the failed check: the script fails as the case did.
    const platform::Result<platform::ProcessOutput> replayed =
        platform::run_process({"cmd.exe", {"/d", "/c", (std::filesystem::path(home) / "reproduce.cmd").string()}, {}});
    ASSERT_TRUE(replayed.ok());
    EXPECT_EQ(replayed.value().exit_code, 1);
    EXPECT_TRUE(replayed.value().standard_error.starts_with("failing tool\r\nrun 1: the tool exited with 3, which "))
        << replayed.value().standard_error;
    EXPECT_TRUE(replayed.value().standard_error.ends_with(
        "stop_all.exitcode does not hold.\r\ngolden_stop_all fails: 1 of 1 checks.\r\n"))
        << replayed.value().standard_error;
}

TEST(SuiteWindowsTest, JsonLinesReportEveryCase) {
    platform::ProcessOutput output = run_suite({"-Z", "unstable-options", "--format", "json"}, kUnstable);
    EXPECT_EQ(output.exit_code, 101);
    const std::string& text = output.standard_output;
    EXPECT_TRUE(text.starts_with(
        "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": " + count_of(listed_cases()) + " }\n"))
        << text;
    for (const std::string& name : direct_cases()) {
        EXPECT_TRUE(contains(text, "{ \"type\": \"test\", \"name\": \"" + name + "\", \"event\": \"ok\" }\n")) << name;
    }
    for (std::string_view name : kShellCases) {
        // Matched only up to the opening quote of the captured output, which holds the failure
        // text.
        EXPECT_TRUE(contains(text, "{ \"type\": \"test\", \"name\": \"" + std::string(name) +
                                       "\", \"event\": \"failed\", \"stdout\": \""))
            << name;
    }
    EXPECT_TRUE(contains(text, "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": " + count_of(direct_cases()) +
                                   ", \"failed\": 2, "))
        << text;
}

TEST(SuiteWindowsTest, JunitDocumentIsOneLine) {
    platform::ProcessOutput output = run_suite({"-Z", "unstable-options", "--format", "junit"}, kUnstable);
    EXPECT_EQ(output.exit_code, 101);
    const std::string& text = output.standard_output;
    EXPECT_TRUE(
        text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" "
                         "package=\"test\" id=\"0\" errors=\"0\" failures=\"2\" tests=\"" +
                         count_of(listed_cases()) + "\" skipped=\"0\" >"))
        << text;
    EXPECT_TRUE(text.ends_with("<system-out/><system-err/></testsuite></testsuites>\n")) << text;
    // The first newline must be the last character, so line breaks in the captured failures may
    // not appear raw. For an empty text both sides would equal npos; the checks above catch that
    // case.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_TRUE(contains(text, "<testcase classname=\"integration\" name=\"golden_deliver\" time=\"")) << text;
}

TEST(SuiteWindowsTest, FailingToolFailsEveryDirectCase) {
    platform::ProcessOutput output = run_suite({"--exact", "golden_setup"}, {{"VELL_BINARY", FAILING_TOOL_PATH}});
    EXPECT_EQ(output.exit_code, 101);
    EXPECT_TRUE(contains(output.standard_output, "test golden_setup ... FAILED\n")) << output.standard_output;
    // Left is the exit code of the failing tool, 3, and right is the 0 that the golden file holds.
    // The suite itself still ends with 101.
    EXPECT_TRUE(contains(output.standard_output,
                         "assertion `left == right` failed: exit code mismatch for setup\n  left: 3\n right: 0\n"))
        << output.standard_output;
    // Only golden_setup runs, so with nine cases listed eight are filtered out.
    EXPECT_TRUE(contains(output.standard_output, "test result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; " +
                                                     std::to_string(listed_cases().size() - 1) + " filtered out;"))
        << output.standard_output;
}

// A crash's NTSTATUS code reads as a negative exit code, which a golden file can hold: it never
// matches, is never recorded, and the hint names the crash.
TEST(SuiteWindowsTest, CrashNeverMatchesTheGoldenExitCodeItReadsAs) {
    platform::Result<platform::TempDir> root = platform::TempDir::create();
    ASSERT_TRUE(root.ok());
    const std::filesystem::path golden = root.value().path() / "tests" / "golden" / "vell";
    std::filesystem::create_directories(golden);
    ASSERT_TRUE(platform::write_file(golden / "stop_all.exitcode", "-1073741819\n").ok());
    const Environment crashing = {{"VELL_BINARY", FAILING_TOOL_PATH},
                                  {"FAILING_TOOL_STATUS", "3221225477"},
                                  {"GOLDEN_PROJECT_ROOT", root.value().path().string()}};

    const platform::ProcessOutput checked = run_suite({"--exact", "golden_stop_all"}, crashing);
    EXPECT_EQ(checked.exit_code, 101);
    EXPECT_TRUE(contains(checked.standard_output,
                         " holds exit code -1073741819; the tool crashed with 0xC0000005 (access violation).\n"))
        << checked.standard_output;
    EXPECT_TRUE(contains(checked.standard_output, "\n  crashed with 0xC0000005 (access violation)\n"))
        << checked.standard_output;
    EXPECT_TRUE(
        contains(checked.standard_output,
                 "Update mode cannot accept this run: the tool crashed, which leaves no exit code to record.\n"))
        << checked.standard_output;
    EXPECT_TRUE(contains(checked.standard_output,
                         "exit code mismatch for stop_all\n  left: -1073741819\n right: "
                         "-1073741819\n"))
        << checked.standard_output;

    Environment updating = crashing;
    updating.emplace_back("GOLDEN_UPDATE", "1");
    updating.emplace_back("CI", "");
    const platform::ProcessOutput updated = run_suite({"--exact", "golden_stop_all"}, updating);
    EXPECT_EQ(updated.exit_code, 101);
    EXPECT_TRUE(
        contains(updated.standard_output, ": the tool crashed with 0xC0000005 (access violation), not an exit code\n"))
        << updated.standard_output;
    const platform::Result<std::string> kept = platform::read_file(golden / "stop_all.exitcode");
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value(), "-1073741819\n");
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Letters that no ANSI code page has all of: a path that went through one comes out with '?' instead.
const std::filesystem::path kBeyondAnsi = std::filesystem::path(u8"\u03A9\u00E9 \u65E5\u672C");

TEST(SuiteWindowsTest, LogFileIsMadeUnderTheNameGiven) {
    platform::Result<platform::TempDir> dir = platform::TempDir::create();
    ASSERT_TRUE(dir.ok());
    const std::filesystem::path log = dir.value().path() / kBeyondAnsi;
    const platform::ProcessOutput output = run_suite({"--list", "--exact", "golden_setup", "--logfile", utf8_of(log)});
    EXPECT_EQ(output.exit_code, 0) << output.standard_output;
    const platform::Result<std::string> logged = platform::read_file(log);
    ASSERT_TRUE(logged.ok()) << "no file under the name given";
    EXPECT_EQ(logged.value(), "test golden_setup\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.value().path()), {}), 1);
}

// The sandbox homes lie in the folder TMP names, and the stand-in tool keeps its state there.
TEST(SuiteWindowsTest, DirectCasesPassInATempFolderOfAnyLetters) {
    platform::Result<platform::TempDir> dir = platform::TempDir::create();
    ASSERT_TRUE(dir.ok());
    const std::filesystem::path temp = dir.value().path() / kBeyondAnsi;
    std::filesystem::create_directory(temp);
    const platform::ProcessOutput output =
        run_suite(skipping_shell_cases(), {{"TMP", utf8_of(temp)}, {"TEMP", utf8_of(temp)}});
    EXPECT_EQ(output.exit_code, 0) << output.standard_output;
    EXPECT_TRUE(contains(output.standard_output, "test result: ok. " + count_of(direct_cases()) + " passed; 0 failed;"))
        << output.standard_output;
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// cmd.exe's `set VELL_BINARY="C:\..."` keeps the quotes in the value: the refusal says to drop them.
TEST(SuiteWindowsTest, QuotesLeftAroundTheToolPathAreToBeDropped) {
    const std::string quoted = "\"" + std::string(FAILING_TOOL_PATH) + "\"";
    const platform::ProcessOutput output = run_suite({"--exact", "golden_setup"}, {{"VELL_BINARY", quoted}});
    EXPECT_EQ(output.exit_code, 101);
    EXPECT_TRUE(contains(output.standard_output,
                         ", which names no path on this system: a Windows path holds no quotes, so set VELL_BINARY "
                         "without them (set VELL_BINARY=C:\\path\\to\\vell.exe)\n"))
        << output.standard_output;
}

// A bare name is looked up as cmd.exe looks it up, PATHEXT's extensions included: a vell.cmd shim
// on PATH runs the tool.
TEST(SuiteWindowsTest, BareToolNameFindsACmdShimOnThePath) {
    platform::Result<platform::TempDir> dir = platform::TempDir::create();
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(
        platform::write_file(dir.value().path() / "vell.cmd", "@\"" + std::string(STAND_IN_VELL_PATH) + "\" %*\r\n")
            .ok());
    const platform::ProcessOutput output =
        run_suite(skipping_shell_cases(), {{"VELL_BINARY", "vell"}, {"PATH", dir.value().path().string()}});
    EXPECT_EQ(output.exit_code, 0) << output.standard_output;
    EXPECT_TRUE(contains(output.standard_output, "test result: ok. " + count_of(direct_cases()) + " passed; 0 failed;"))
        << output.standard_output;
}

// A project root given with forward slashes: the hint's golden path and the diff's header show it
// with backslashes only, none of them doubled.
TEST(SuiteWindowsTest, HintShowsGoldenPathsWithSingleBackslashes) {
    platform::Result<platform::TempDir> root = platform::TempDir::create();
    ASSERT_TRUE(root.ok());
    const std::filesystem::path golden = root.value().path() / "tests" / "golden" / "vell";
    std::filesystem::create_directories(golden);
    ASSERT_TRUE(platform::write_file(golden / "list_empty.exitcode", "0\n").ok());
    ASSERT_TRUE(platform::write_file(golden / "list_empty.stdout", "ID\n").ok());
    std::string root_text = root.value().path().string();
    std::string forward = root_text;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    std::replace(root_text.begin(), root_text.end(), '/', '\\');
    const platform::ProcessOutput output = run_suite(
        {"--exact", "golden_list_empty"}, {{"VELL_BINARY", STAND_IN_VELL_PATH}, {"GOLDEN_PROJECT_ROOT", forward}});
    EXPECT_EQ(output.exit_code, 101);
    const std::string file = root_text + "\\tests\\golden\\vell\\list_empty.stdout";
    EXPECT_TRUE(contains(output.standard_output, "--- " + file + "\n+++ actual\n@@ -1 +1 @@\n-ID\n+ID STATUS\n"))
        << output.standard_output;
}

// A process the tool starts and leaves running stays in the run's job object: the case's end finds
// it there, kills it and names it on standard error with its program.
TEST(SuiteWindowsTest, ProcessLeftRunningIsKilledAndNamedWhenTheCaseEnds) {
    platform::Result<platform::TempDir> pids = platform::TempDir::create();
    ASSERT_TRUE(pids.ok());
    const platform::ProcessOutput output =
        run_suite({"--exact", "golden_stop_all"}, {{"VELL_BINARY", FAILING_TOOL_PATH},
                                                   {"FAILING_TOOL_LEAVE", LINGERING_TOOL_PATH},
                                                   {"LINGERING_TOOL_PID_DIR", pids.value().path().string()}});
    EXPECT_EQ(output.exit_code, 101);
    const std::string start = "golden_stop_all: killed process ";
    ASSERT_TRUE(output.standard_error.starts_with(start)) << output.standard_error;
    EXPECT_TRUE(contains(output.standard_error, ", which the case left running: ")) << output.standard_error;
    // The line that names the process comes first; the command that accepts the run follows it.
    const std::size_t named_end = output.standard_error.find('\n');
    EXPECT_TRUE(output.standard_error.substr(0, named_end).ends_with("lingering_tool.exe'")) << output.standard_error;
    EXPECT_TRUE(output.standard_error.substr(named_end + 1).starts_with(kAcceptStopAll)) << output.standard_error;
    const std::string id = output.standard_error.substr(start.size(), output.standard_error.find(',') - start.size());
    const platform::Result<std::string> marked = platform::read_file(pids.value().path() / id);
    EXPECT_TRUE(marked.ok()) << "the process named is not the one the tool left: " << id;
}

}  // namespace
}  // namespace golden
