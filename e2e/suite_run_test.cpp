// The suite executable as a user runs it: what it prints, what it writes and how it exits, for the
// ways of running it (threads, shuffle, listing, log file, bench mode, fail-fast, time limits,
// output capture) and for bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "platform/testing_full_device.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;

// Positions inside the suite source and single-test times vary with the source layout and the
// machine; everything else of the output is compared byte for byte.
std::string mask_positions_and_times(std::string_view text) {
    std::string masked = mask_run_details(text);
    // A position such as golden_vell.cpp:120:5: becomes golden_vell.cpp:L:C:, the spelling
    // exit_report uses. Positions in other source files are left alone here, so a test that
    // expects one has to match it with a pattern of its own.
    masked = std::regex_replace(masked, std::regex(R"(golden_vell\.cpp:[0-9]+:[0-9]+:)"), "golden_vell.cpp:L:C:");
    // A case time such as <0.012s> becomes <Ts>. The pattern wants exactly three decimals, so a
    // change of precision stays visible and fails the comparison.
    return std::regex_replace(masked, std::regex(R"(<[0-9]+\.[0-9]{3}s>)"), "<Ts>");
}

// The result is pasted in as given, so it may carry a suffix, as in "FAILED (time limit exceeded)
// <Ts>". The lines keep the order of the names passed in, which suits runs on one worker.
std::string test_lines(const std::vector<std::string>& names, const std::string& result) {
    std::string lines;
    for (const std::string& name : names) {
        lines += "test " + name + " ... " + result + "\n";
    }
    return lines;
}

// Takes its own copy because it sorts: callers may pass names in any order, and the expected list
// is still in byte order.
std::string name_list(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::string lines;
    for (const std::string& name : names) {
        lines += "    " + name + "\n";
    }
    return lines;
}

// The text starts with the blank line that separates the summary from what precedes it and ends
// with another. It already holds the masked time "Ts", so it matches masked output only.
std::string result_line(const std::string& word, std::size_t passed, std::size_t failed, std::size_t ignored,
                        std::size_t filtered_out) {
    return "\ntest result: " + word + ". " + std::to_string(passed) + " passed; " + std::to_string(failed) +
           " failed; " + std::to_string(ignored) + " ignored; 0 measured; " + std::to_string(filtered_out) +
           " filtered out; finished in Ts\n\n";
}

// "\nrunning {count} tests\n", for more than one.
std::string running(std::size_t count) { return "\nrunning " + std::to_string(count) + " tests\n"; }

// A directory that lives as long as the object. The process id and the test name keep apart tests
// that run at the same time. It must be created inside a running test, because current_test_info()
// is null outside one.
class TemporaryDirectory {
public:
    TemporaryDirectory()
        : path_(fs::temp_directory_path() / ("suite_run_test_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        // A process id can come round again, so a directory left behind by a killed run may have
        // this very name; clearing it makes every test start with an empty one.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TemporaryDirectory() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// ---- the stand-in tool: every case passes -------------------------------------------------

TEST(SuiteRun, AllCasesPassInThePrettyReport) {
    const Execution run = run_suite({});
    const std::vector<std::string>& names = listed_case_names();

    ASSERT_EQ(run.exit_code, 0) << run.standard_output << run.standard_error;
    EXPECT_EQ(run.standard_error, "");
    // On several workers the lines come in completion order; compare them as a set.
    std::string output = mask_positions_and_times(run.standard_output);
    const std::string head = running(names.size());
    const std::string tail = result_line("ok", names.size(), 0, 0, 0);
    // Both ends are checked before anything is cut, since the substr below takes its length from
    // sizes that only make sense when head and tail are present.
    ASSERT_TRUE(output.starts_with(head) && output.ends_with(tail)) << output;
    std::string middle = output.substr(head.size(), output.size() - head.size() - tail.size());
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < middle.size();) {
        const std::size_t end = middle.find('\n', start);
        // The + 1 keeps the newline with its line, so that the sorted pieces can be joined again
        // without separators.
        lines.push_back(middle.substr(start, end - start + 1));
        start = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (const std::string& line : lines) {
        sorted += line;
    }
    // Sorting whole lines gives the same order as sorting names, even where one name begins
    // another: "golden_deliver ..." comes before "golden_deliver_no_target ..." because a blank is
    // a smaller byte than an underscore.
    EXPECT_EQ(sorted, test_lines(names, "ok"));
}

// GOLDEN_MIN_STACK is a minimum: values below what the suite needs still give whole reports.
TEST(SuiteRun, SmallMinimumStacksStillRunAndReportEveryCase) {
    const platform::TempDir homes = fresh_dir();
    for (const std::string stack : {"1", "16384", "65536"}) {
        const Environment small{{"GOLDEN_MIN_STACK", stack}, {"TMPDIR", homes.path().string()}};
        const Execution passing = run_suite({"--test-threads", "1"}, small);
        EXPECT_EQ(passing.exit_code, 0) << stack;
        EXPECT_TRUE(mask_positions_and_times(passing.standard_output)
                        .ends_with(result_line("ok", listed_case_names().size(), 0, 0, 0)))
            << stack << passing.standard_output;

        // The same stack size is tried again with every tool call failing and a backtrace asked
        // for, so the failure path has to get through to its summary as well.
        Environment failing = small;
        failing.insert(failing.end(), {{"VELL_BINARY", "/bin/false"}, {"GOLDEN_BACKTRACE", "1"}});
        const Execution failed = run_suite({"--test-threads", "1"}, failing);
        EXPECT_EQ(failed.exit_code, 101) << stack;
        EXPECT_NE(failed.standard_output.find("\ntest result: FAILED."), std::string::npos) << stack;
    }
    // TMPDIR pointed all six runs here, so a directory that a passing or a failing run left behind
    // would show up now.
    EXPECT_TRUE(fs::is_empty(homes.path()));
}

// With one worker nothing is reordered, so unlike the pretty report above the whole output is
// compared as a single string.
TEST(SuiteRun, OneThreadStartsAndFinishesEachLineInListOrder) {
    const Execution run = run_suite({"--test-threads", "1"});
    const std::vector<std::string>& names = listed_case_names();

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(mask_positions_and_times(run.standard_output),
              running(names.size()) + test_lines(names, "ok") + result_line("ok", names.size(), 0, 0, 0));
    EXPECT_EQ(run.standard_error, "");
}

TEST(SuiteRun, AShuffleSeedGivesItsFixedOrder) {
    // The selection is pinned to the nine known cases, so a case added to the suite changes only
    // the filtered-out count and not the shuffled order. GOLDEN_UNSTABLE accompanies -Z
    // unstable-options; an empty value is enough.
    const Execution run = run_suite(
        with({"-Z", "unstable-options", "--shuffle-seed", "1", "--test-threads", "1"}, selecting(kKnownCaseNames)),
        {{"GOLDEN_UNSTABLE", ""}});

    EXPECT_EQ(run.exit_code, 0);
    // SuiteFailures expects this same order for seed 1, so a change to the shuffle has to be
    // carried over to both tests.
    EXPECT_EQ(mask_positions_and_times(run.standard_output),
              "\nrunning 9 tests (shuffle seed: 1)\n" +
                  test_lines({"golden_setup", "golden_session_resume_empty", "golden_stop_all", "golden_list_empty",
                              "golden_deliver", "golden_cleanup_session_empty", "golden_unknown_cmd",
                              "golden_stop_nonexistent", "golden_deliver_no_target"},
                             "ok") +
                  result_line("ok", 9, 0, 0, filtered_out(9)));
}

TEST(SuiteRun, FiltersCountTheRestAsFilteredOut) {
    // Without --exact the filter matches any part of a name: "deliver" selects golden_deliver and
    // golden_deliver_no_target alike.
    const Execution run = run_suite({"deliver", "--test-threads", "1"});
    const std::vector<std::string> delivering = listed_case_names_containing("deliver");

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(mask_positions_and_times(run.standard_output),
              running(delivering.size()) + test_lines(delivering, "ok") +
                  result_line("ok", delivering.size(), 0, 0, filtered_out(delivering.size())));
}

TEST(SuiteRun, ListPrintsTheNineNamesAndTheCounts) {
    const Execution run = run_suite(with({"--list"}, selecting(kKnownCaseNames)));

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_output,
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
    EXPECT_EQ(run.standard_error, "");
}

TEST(SuiteRun, ListNamesEveryCaseOnceInByteOrderOfTheNames) {
    const Execution run = run_suite({"--list"});
    const std::vector<std::string>& names = listed_case_names();

    EXPECT_EQ(run.exit_code, 0);
    std::string expected;
    for (const std::string& name : names) {
        expected += name + ": test\n";
    }
    EXPECT_EQ(run.standard_output, expected + "\n" + std::to_string(names.size()) + " tests, 0 benchmarks\n");
    // greater_equal looks for a neighbouring pair whose left name is not smaller than the right
    // one. An equal pair means a duplicate and a greater one a wrong order, so finding none proves
    // the names strictly ascending.
    EXPECT_TRUE(std::adjacent_find(names.begin(), names.end(), std::greater_equal<>()) == names.end())
        << "not in ascending order, or a name twice";
    // std::includes is only meaningful on sorted ranges. The check above covers the listed names;
    // kKnownCaseNames has to be kept in byte order too, and the tests that index into it rely on
    // that as well.
    EXPECT_TRUE(std::includes(names.begin(), names.end(), kKnownCaseNames.begin(), kKnownCaseNames.end()))
        << "a known case is missing";
}

TEST(SuiteRun, LogFileRecordsEveryResult) {
    TemporaryDirectory directory;
    const fs::path log = directory.path() / "run.log";
    const Execution run = run_suite({"--logfile", log.string(), "--test-threads", "1"});
    const std::vector<std::string>& names = listed_case_names();

    EXPECT_EQ(run.exit_code, 0);
    // The warning has no newline of its own. The line break after it is the one that opens the
    // "running" text.
    EXPECT_EQ(mask_positions_and_times(run.standard_output), "warning: `--logfile` is deprecated" +
                                                                 running(names.size()) + test_lines(names, "ok") +
                                                                 result_line("ok", names.size(), 0, 0, 0));
    std::string expected_log;
    for (const std::string& name : names) {
        expected_log += "ok " + name + "\n";
    }
    // The log puts the result before the name and has no header or summary. Its order is
    // predictable only because the run uses one thread.
    EXPECT_EQ(read_bytes(log), expected_log);
}

TEST(SuiteRun, LogFileInAMissingDirectoryIsAnIoErrorBeforeTheRun) {
    TemporaryDirectory directory;
    const Execution run = run_suite({"--logfile", (directory.path() / "missing" / "run.log").string()});

    EXPECT_EQ(run.exit_code, 101);
    // The warning is written before the log file is opened, so it is still there, without a line
    // end, while no "running" line follows.
    EXPECT_EQ(run.standard_output, "warning: `--logfile` is deprecated");
    EXPECT_EQ(run.standard_error,
              "error: io error when listing tests: Os { code: 2, kind: NotFound, message: \"No such file or "
              "directory\" }\n");
}

TEST(SuiteRun, BenchModeReportsEveryCaseIgnoredWithoutRunningIt) {
    const Execution run = run_suite({"--bench", "--test-threads", "1"});
    const std::vector<std::string>& names = listed_case_names();

    EXPECT_EQ(run.exit_code, 0);
    // Every case counts as ignored, not as passed or measured, and ignored cases alone still give
    // "ok" and exit code 0.
    EXPECT_EQ(mask_positions_and_times(run.standard_output),
              running(names.size()) + test_lines(names, "ignored") + result_line("ok", 0, 0, names.size(), 0));
}

TEST(SuiteRun, OnlyIgnoredSelectsNothingAndPasses) {
    const Execution run = run_suite({"--ignored"});

    EXPECT_EQ(run.exit_code, 0);
    // No case carries an ignored mark, so nothing is selected and the whole suite counts as
    // filtered out. An empty selection is a success.
    EXPECT_EQ(mask_positions_and_times(run.standard_output),
              "\nrunning 0 tests\n" + result_line("ok", 0, 0, 0, filtered_out(0)));
}

TEST(SuiteRun, HelpExitsWithZero) {
    const Execution run = run_suite({"--help"});

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.standard_output.starts_with("Usage: " GOLDEN_VELL_PATH " [OPTIONS] [FILTERS...]\n"))
        << run.standard_output;
    EXPECT_EQ(run.standard_error, "");
}

TEST(SuiteRun, AnInvalidOptionIsOneErrorLine) {
    const Execution run = run_suite({"--bogus"});

    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output, "");
    // The message names the option without its dashes: --bogus is reported as 'bogus'.
    EXPECT_EQ(run.standard_error, "error: Unrecognized option: 'bogus'\n");
}

TEST(SuiteRun, ABadThreadCountVariableIsAFatalStop) {
    const Execution run = run_suite({}, {{"GOLDEN_TEST_THREADS", "abc"}});

    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output, "");
    // regex_match must cover the entire text, so nothing else may appear on standard error. The
    // source position is left to a pattern because the message does not come from golden_vell.cpp.
    const std::regex layout(
        "\nthread 'main' \\(TID\\) panicked at [^\n]+:[0-9]+:[0-9]+:\n"
        "GOLDEN_TEST_THREADS is `abc`, should be a positive integer\\.\n"
        "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n");
    EXPECT_TRUE(std::regex_match(mask_run_details(run.standard_error), layout)) << run.standard_error;

    // --test-threads wins; the variable is not read at all.
    EXPECT_EQ(run_suite({"--list"}, {{"GOLDEN_TEST_THREADS", "abc"}}).exit_code, 0);
    EXPECT_EQ(run_suite({"--test-threads", "2", "deliver"}, {{"GOLDEN_TEST_THREADS", "abc"}}).exit_code, 0);
}

TEST(SuiteRun, AFullStandardOutputIsAnIoError) {
    const testing_support::FullDevice full;
    // The shell is there only to point standard output at the full device. Both paths travel as $0
    // and $1 instead of being pasted into the script, so no character in them is read as shell
    // syntax, and exec makes the exit status the suite's own.
    const Execution run =
        run_executable("/bin/bash", {"-c", "exec \"$0\" --list >\"$1\"", GOLDEN_VELL_PATH, full.path().string()});

    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_error,
              "error: io error when listing tests: Os { code: 28, kind: StorageFull, message: \"No space left on "
              "device\" }\n");
}

TEST(SuiteRun, EnsureTimeWithZeroLimitsFailsEveryPassingCase) {
    const Execution run = run_suite({"-Z", "unstable-options", "--ensure-time", "--test-threads", "1"},
                                    {{"GOLDEN_UNSTABLE", ""}, {"GOLDEN_TIME_INTEGRATION", "0,0"}});

    const std::vector<std::string>& names = listed_case_names();

    EXPECT_EQ(run.exit_code, 101);
    const std::string header = "\nfailures (time limit exceeded):\n";
    // The header appears twice: the first would introduce captured output, of which these cases
    // have none, and the second introduces the names. A case over its limit counts as failed only,
    // hence 0 passed.
    EXPECT_EQ(mask_positions_and_times(run.standard_output),
              running(names.size()) + test_lines(names, "FAILED (time limit exceeded) <Ts>") + header + header +
                  name_list(names) + result_line("FAILED", 0, names.size(), 0, 0));
}

// ---- failing cases: the suite built against the e2e root, with golden files that disagree ----

// Without the hints before the reports (GOLDEN_DIFF off): these tests are about the reports alone.
Execution run_e2e_suite(const std::vector<std::string>& arguments, Environment environment = {}) {
    environment.emplace_back("GOLDEN_DIFF", "0");
    return run_executable(GOLDEN_VELL_E2E_PATH, arguments, environment);
}

// Left is the tool's exit code and right the golden file's. The name is the case's, such as
// golden_setup, while the key is the golden file's stem, setup. Only the first failure of a run
// carries the backtrace note, so with_note is true for that one alone.
std::string exit_report(const std::string& name, const std::string& key, bool with_note) {
    return "\nthread '" + name +
           "' (TID) panicked at tests/golden_vell.cpp:L:C:\n"
           "assertion `left == right` failed: exit code mismatch for " +
           key + "\n  left: 0\n right: 7\n" + (with_note ? std::string(kBacktraceNote) : "");
}

// The captured text already ends in a newline; the one added here is the blank line after each
// block.
std::string output_block(const std::string& name, const std::string& captured) {
    return "---- " + name + " stdout ----\n" + captured + "\n";
}

class SuiteFailures : public ::testing::Test {
protected:
    void SetUp() override { root_.install_tool(STAND_IN_VELL_PATH); }

    // The tool exits 0 where these golden files expect 7.
    void expect_exit_seven(const std::vector<std::string>& keys) {
        for (const std::string& key : keys) {
            root_.write_golden(key + ".exitcode", "7\n");
        }
    }

    E2eRoot root_;
};

TEST_F(SuiteFailures, FailedCasesShowTheirCapturedReportsAndASortedList) {
    expect_exit_seven({"setup", "deliver"});
    const Execution run = run_e2e_suite(
        with({"-Z", "unstable-options", "--shuffle-seed", "1", "--test-threads", "1"}, selecting(kKnownCaseNames)),
        {{"GOLDEN_UNSTABLE", ""}});

    EXPECT_EQ(run.exit_code, 101);
    // The captured reports follow the order in which the cases ran, setup before deliver, while
    // the closing list is sorted, deliver before setup.
    EXPECT_EQ(mask_positions_and_times(run.standard_output),
              "\nrunning 9 tests (shuffle seed: 1)\n"
              "test golden_setup ... FAILED\n"
              "test golden_session_resume_empty ... ok\n"
              "test golden_stop_all ... ok\n"
              "test golden_list_empty ... ok\n"
              "test golden_deliver ... FAILED\n"
              "test golden_cleanup_session_empty ... ok\n"
              "test golden_unknown_cmd ... ok\n"
              "test golden_stop_nonexistent ... ok\n"
              "test golden_deliver_no_target ... ok\n"
              "\nfailures:\n\n" +
                  output_block("golden_setup", exit_report("golden_setup", "setup", true)) +
                  output_block("golden_deliver", exit_report("golden_deliver", "deliver", false)) +
                  "\nfailures:\n    golden_deliver\n    golden_setup\n" +
                  result_line("FAILED", 7, 2, 0, filtered_out(9)));
    EXPECT_EQ(run.standard_error, "");
}

TEST_F(SuiteFailures, ShowOutputAddsTheSuccessesSection) {
    expect_exit_seven({"stop_all"});
    const Execution run = run_e2e_suite(with({"--show-output", "--test-threads", "1"}, selecting(kKnownCaseNames)));

    std::vector<std::string> passed = kKnownCaseNames;
    std::erase(passed, "golden_stop_all");
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(mask_positions_and_times(run.standard_output),
              "\nrunning 9 tests\n" + test_lines({kKnownCaseNames.begin(), kKnownCaseNames.begin() + 6}, "ok") +
                  "test golden_stop_all ... FAILED\n" +
                  test_lines({kKnownCaseNames.begin() + 7, kKnownCaseNames.end()}, "ok") +
                  "\nsuccesses:\n\nsuccesses:\n" + name_list(passed) + "\nfailures:\n\n" +
                  output_block("golden_stop_all", exit_report("golden_stop_all", "stop_all", true)) +
                  "\nfailures:\n    golden_stop_all\n" + result_line("FAILED", 8, 1, 0, filtered_out(9)));
}

TEST_F(SuiteFailures, NoCaptureSendsTheReportToStandardErrorAtOnce) {
    expect_exit_seven({"setup"});
    const Execution run = run_e2e_suite({"--nocapture", "--test-threads", "1", "--exact", "golden_setup"});

    EXPECT_EQ(run.exit_code, 101);
    // The report has already gone to standard error, so the first failures section is empty and
    // only the list of names follows.
    EXPECT_EQ(mask_positions_and_times(run.standard_output),
              "\nrunning 1 test\ntest golden_setup ... FAILED\n"
              "\nfailures:\n\nfailures:\n    golden_setup\n" +
                  result_line("FAILED", 0, 1, 0, filtered_out(1)));
    EXPECT_EQ(mask_positions_and_times(run.standard_error), exit_report("golden_setup", "setup", true));
}

TEST_F(SuiteFailures, FailFastOnOneWorkerStopsAfterTheFirstFailure) {
    expect_exit_seven({"setup", "stop_all"});
    const Execution run = run_e2e_suite(
        with({"-Z", "unstable-options", "--fail-fast", "--test-threads", "1"}, selecting(kKnownCaseNames)),
        {{"GOLDEN_UNSTABLE", ""}});

    EXPECT_EQ(run.exit_code, 101);
    // golden_setup has index 5, so five cases pass before it fails. golden_stop_all would fail too
    // but is never started. The three cases not run appear in no count: 5 passed and 1 failed out
    // of 9, with filtered_out covering only the unselected ones.
    EXPECT_EQ(mask_positions_and_times(run.standard_output),
              "\nrunning 9 tests\n" + test_lines({kKnownCaseNames.begin(), kKnownCaseNames.begin() + 5}, "ok") +
                  "test golden_setup ... FAILED\n\nfailures:\n\n" +
                  output_block("golden_setup", exit_report("golden_setup", "setup", true)) +
                  "\nfailures:\n    golden_setup\n" + result_line("FAILED", 5, 1, 0, filtered_out(9)));
}

}  // namespace
}  // namespace golden::e2e
