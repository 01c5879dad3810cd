// GOLDEN_TOOL_TIMEOUT and GOLDEN_OUTPUT_LIMIT end to end: a tool run that outlasts the time limit,
// or writes past the output limit, is killed with every process it started and fails its case with
// a byte-exact message; a value that is not a limit fails the case before any tool runs; unset, or
// not reached, a limit changes nothing in the report.
//
// These tests run golden_vell_e2e against its project root's usual state, which they hold shared
// while they run; the suite's temporary homes go into a fresh TMPDIR that must be empty afterwards.

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "harness/tool_output_limit.h"
#include "harness/tool_time_limit.h"
#include "platform/temp_dir.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kIlledTail = " s (GOLDEN_TOOL_TIMEOUT); killed it and every process it started";

std::string run_setup_position() { return suite_position(R"(run(tool_command(home).arg("setup").arg("testid"))"); }

// Gone, or a zombie that nothing has reaped yet (whoever inherited it may never do so); waits a
// little for the kill to take effect.
bool ends_soon(pid_t process) {
    const auto ended = [process] {
        std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
        std::string fields;
        if (!std::getline(stat, fields)) {
            return true;
        }
        const std::size_t name_end = fields.rfind(')');
        return name_end != std::string::npos && fields.substr(name_end + 2, 1) == "Z";
    };
    for (int i = 0; i < 500 && !ended(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    return ended();
}

class SuiteTimeout : public ::testing::Test {
public:
    // Runs one case on one worker; the suite's homes go into homes_.
    Execution run_case(std::string_view name, Environment environment) {
        environment.emplace_back("TMPDIR", homes_.path().string());
        return run_executable(GOLDEN_VELL_E2E_PATH, {"--exact", std::string(name), "--test-threads", "1"}, environment);
    }

protected:
    void TearDown() override { EXPECT_TRUE(fs::is_empty(homes_.path())) << "a sandbox home outlived its case"; }

    E2eRoot root_{E2eRoot::Use::reads};
    platform::TempDir homes_ = fresh_dir();
    platform::TempDir scratch_ = fresh_dir();
};

// ---- A run that outlasts the limit ---------------------------------------------------------------

TEST_F(SuiteTimeout, HangingToolIsKilledWithWhatItStartedAndTheCaseFails) {
    // The tool hangs, and has left a process behind that holds its output open for a minute.
    const fs::path pid_file = scratch_.path() / "background.pid";
    const auto started = std::chrono::steady_clock::now();
    const Execution run = run_case("golden_setup", {{"GOLDEN_TOOL_TIMEOUT", "0.5"},
                                                    {"FAKE_VELL_HANG_ON", "setup"},
                                                    {"FAKE_VELL_BACKGROUND_MS", "60000"},
                                                    {"FAKE_VELL_BACKGROUND_PID_FILE", pid_file.string()}});
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(mask_run_details(run.standard_output),
              failed_run("golden_setup", run_setup_position(),
                         "failed to run vell.sh setup testid: `" + kToolText +
                             " setup testid` did not finish within 0.5" + std::string(kIlledTail)));

    const pid_t background = std::stoi(read_bytes(pid_file));
    const bool ended = ends_soon(background);
    EXPECT_TRUE(ended) << "the process the tool left behind outlived the kill";
    if (!ended) {
        ::kill(background, SIGKILL);
    }
}

// A daemon that left the tool's process group escapes the kill of the group: the census of the
// home finds it, kills it, names it on standard error, and the message says so.
TEST_F(SuiteTimeout, DaemonThatLeftTheGroupIsKilledAndCounted) {
    const fs::path pid_file = scratch_.path() / "daemon.pid";
    const Execution run = run_case("golden_setup", {{"GOLDEN_TOOL_TIMEOUT", "2"},
                                                    {"FAKE_VELL_HANG_ON", "setup"},
                                                    {"FAKE_VELL_DAEMON_PID_FILE", pid_file.string()}});
    const pid_t daemon = std::stoi(read_bytes(pid_file));
    const bool ended = ends_soon(daemon);
    if (!ended) {
        ::kill(daemon, SIGKILL);
    }
    EXPECT_TRUE(ended) << "the daemon outlived the kill";
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(mask_run_details(run.standard_output),
              failed_run("golden_setup", run_setup_position(),
                         "failed to run vell.sh setup testid: `" + kToolText +
                             " setup testid` did not finish within 2" + std::string(kIlledTail) +
                             " (1 of them had left its process group and were found by the sandbox home they use)"));
    EXPECT_EQ(run.standard_error, "golden_setup: killed process " + std::to_string(daemon) +
                                      ", which the case left running: " + kToolText + " setup testid\n");
}

TEST_F(SuiteTimeout, ShellFormRunShowsItsCommandAsOneLine) {
    const Execution run = run_case(
        "golden_deliver", {{"GOLDEN_TOOL_TIMEOUT", "0.5"}, {"FAKE_VELL_HANG_ON", "deliver"}, {"GOLDEN_DIFF", "0"}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(mask_run_details(run.standard_output),
              failed_run("golden_deliver", suite_position(R"(run(delivery, "deliver failed"))"),
                         "deliver failed: `bash -c 'echo '\\''hello world'\\'' | " + kToolText +
                             " deliver recvr senderid'` did not finish within 0.5" + std::string(kIlledTail)));
}

TEST_F(SuiteTimeout, CleanUpRunOutOfTimeIsKilledAndIgnored) {
    // The last run of golden_deliver (stop recvr) hangs; the case still passes, and the suite only
    // ends once that run is over.
    const Execution run =
        run_case("golden_deliver",
                 {{"GOLDEN_TOOL_TIMEOUT", "0.5"}, {"FAKE_VELL_STDERR", "SENT:recvr"}, {"FAKE_VELL_HANG_ON", "stop"}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(mask_run_details(run.standard_output), passed_run("golden_deliver"));
}

// ---- Values that are not a limit -----------------------------------------------------------------

struct Malformed {
    std::string label;
    std::string value;
    std::string shown;  // the value as the message quotes it
};

void PrintTo(const Malformed& malformed, std::ostream* out) { *out << malformed.label; }

class MalformedTimeout : public SuiteTimeout, public ::testing::WithParamInterface<Malformed> {};

// The variable set to the malformed value fails golden_setup with `refusal` and the value quoted,
// and no tool runs.
void expect_refused_before_any_tool_runs(SuiteTimeout& test, const fs::path& log, const std::string& variable,
                                         const Malformed& malformed, const std::string& refusal) {
    const Execution run = test.run_case("golden_setup", {{variable, malformed.value}, {"FAKE_VELL_LOG", log.string()}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(mask_run_details(run.standard_output),
              failed_run("golden_setup", run_setup_position(), refusal + malformed.shown));
    EXPECT_FALSE(fs::exists(log)) << "the tool ran";
}

TEST_P(MalformedTimeout, FailsTheCaseBeforeAnyToolRuns) {
    expect_refused_before_any_tool_runs(*this, scratch_.path() / "runs.log", "GOLDEN_TOOL_TIMEOUT", GetParam(),
                                        "GOLDEN_TOOL_TIMEOUT must be a number of seconds greater than 0 and at most "
                                        "1000000000, such as 30 or 0.5; got ");
}

// Values that are no number of either limit.
const std::vector<Malformed> kNoNumber{
    Malformed{"Empty", "", R"("")"},
    Malformed{"Word", "abc", R"("abc")"},
    Malformed{"Zero", "0", R"("0")"},
    Malformed{"Negative", "-1", R"("-1")"},
    Malformed{"PlusSign", "+1", R"("+1")"},
    Malformed{"LeadingBlank", " 1", R"(" 1")"},
    Malformed{"TrailingNewline", "1\n", R"("1\n")"},
    Malformed{"Exponent", "1e3", R"("1e3")"},
    Malformed{"Overflow", "99999999999999999999", R"("99999999999999999999")"},
    Malformed{"NotText", "1\xff", "\"1\xEF\xBF\xBD\""},
};

std::vector<Malformed> no_number_and(std::vector<Malformed> more) {
    more.insert(more.begin(), kNoNumber.begin(), kNoNumber.end());
    return more;
}

INSTANTIATE_TEST_SUITE_P(Values, MalformedTimeout,
                         ::testing::ValuesIn(no_number_and({
                             Malformed{"ZeroWithDecimals", "0.000", R"("0.000")"},
                             Malformed{"PointWithoutDecimals", "1.", R"("1.")"},
                             Malformed{"PointWithoutWhole", ".5", R"(".5")"},
                             Malformed{"DecimalComma", "0,5", R"("0,5")"},
                             Malformed{"Unit", "5s", R"("5s")"},
                             Malformed{"AboveTheLongest", "1000000000.001", R"("1000000000.001")"},
                         })),
                         [](const auto& info) { return info.param.label; });

TEST(ToolTimeoutValue, WholeAndDecimalSecondsToMilliseconds) {
    struct Case {
        std::string_view text;
        std::chrono::milliseconds limit;
    };
    for (const Case& c : {Case{"30", 30s}, Case{"0.5", 500ms}, Case{"007", 7s}, Case{"1.25", 1250ms},
                          Case{"0.0001", 1ms}, Case{"2.0010", 2001ms}, Case{"1000000000", 1'000'000'000s}}) {
        EXPECT_EQ(parse_tool_timeout(c.text), c.limit) << c.text;
    }
}

// ---- A limit that is not reached, or none --------------------------------------------------------

TEST_F(SuiteTimeout, ToolEndingWithinTheLimitPasses) {
    // The run takes about 300 ms: what the tool left behind holds its output that long.
    const Execution run = run_case(
        "golden_setup", with(kReadySetup, {{"GOLDEN_TOOL_TIMEOUT", "10"}, {"FAKE_VELL_BACKGROUND_MS", "300"}}));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(mask_run_details(run.standard_output), passed_run("golden_setup"));
}

TEST_F(SuiteTimeout, UnsetOrNotReachedTheReportIsTheSame) {
    // A tool that takes 700 ms and leaves out the marker: without a limit, or with one it stays
    // within, the report is the one the suite has always written (the hint before it is the
    // update tests' concern).
    const Environment slow_failing_tool = {
        {"FAKE_VELL_STDERR", "READY:other"}, {"FAKE_VELL_BACKGROUND_MS", "700"}, {"GOLDEN_DIFF", "0"}};
    const std::string expected =
        failed_run("golden_setup", suite_position(R"(check_stderr_contains(set_up, "READY:testid")"),
                   "setup stderr should contain 'READY:testid', got: READY:other");

    const Execution unset = run_case("golden_setup", slow_failing_tool);
    EXPECT_EQ(unset.exit_code, 101);
    EXPECT_EQ(mask_run_details(unset.standard_output), expected);

    const Execution limited = run_case("golden_setup", with(slow_failing_tool, {{"GOLDEN_TOOL_TIMEOUT", "30"}}));
    EXPECT_EQ(limited.exit_code, 101);
    // Compared as masked: the two runs' thread ids may differ in length.
    EXPECT_EQ(mask_run_details(limited.standard_output), mask_run_details(unset.standard_output));
    EXPECT_EQ(mask_run_details(limited.standard_output), expected);
    EXPECT_EQ(limited.standard_error, unset.standard_error);
}

// ---- The output limit ----------------------------------------------------------------------------

constexpr std::string_view kOverLimitTail = " bytes (GOLDEN_OUTPUT_LIMIT); killed it and every process it started";

TEST_F(SuiteTimeout, EndlessOutputIsCutAtTheLimitAndTheCaseFailsAtOnce) {
    // A terabyte on each stream: only the limit ends this run in time.
    const auto started = std::chrono::steady_clock::now();
    const Execution run =
        run_case("golden_setup", {{"GOLDEN_OUTPUT_LIMIT", "1048576"}, {"FAKE_VELL_BIG_BYTES", "1000000000000"}});
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_EQ(run.exit_code, 101);
    // The report names the limit; none of the output is in it.
    EXPECT_EQ(mask_run_details(run.standard_output),
              failed_run("golden_setup", run_setup_position(),
                         "failed to run vell.sh setup testid: `" + kToolText +
                             " setup testid` wrote more than 1048576" + std::string(kOverLimitTail)));
}

TEST_F(SuiteTimeout, OutputLimitCountsBothStreamsToTheByte) {
    // The tool writes 1 byte of standard output, then the 13 bytes of standard error that
    // golden_setup looks for.
    const Environment fourteen_bytes = with(kReadySetup, {{"FAKE_VELL_STDOUT", "x"}});
    const Execution within = run_case("golden_setup", with(fourteen_bytes, {{"GOLDEN_OUTPUT_LIMIT", "14"}}));
    EXPECT_EQ(within.exit_code, 0);
    EXPECT_EQ(mask_run_details(within.standard_output), passed_run("golden_setup"));

    const Execution beyond = run_case("golden_setup", with(fourteen_bytes, {{"GOLDEN_OUTPUT_LIMIT", "13"}}));
    EXPECT_EQ(beyond.exit_code, 101);
    EXPECT_EQ(mask_run_details(beyond.standard_output),
              failed_run("golden_setup", run_setup_position(),
                         "failed to run vell.sh setup testid: `" + kToolText + " setup testid` wrote more than 13" +
                             std::string(kOverLimitTail)));
}

class MalformedOutputLimit : public SuiteTimeout, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedOutputLimit, FailsTheCaseBeforeAnyToolRuns) {
    expect_refused_before_any_tool_runs(*this, scratch_.path() / "runs.log", "GOLDEN_OUTPUT_LIMIT", GetParam(),
                                        "GOLDEN_OUTPUT_LIMIT must be a number of bytes greater than 0 and at most "
                                        "1099511627776, such as 1048576; got ");
}

INSTANTIATE_TEST_SUITE_P(Values, MalformedOutputLimit,
                         ::testing::ValuesIn(no_number_and({
                             Malformed{"Zeros", "000", R"("000")"},
                             Malformed{"Decimals", "1.5", R"("1.5")"},
                             Malformed{"Unit", "1M", R"("1M")"},
                             Malformed{"AboveTheLargest", "1099511627777", R"("1099511627777")"},
                         })),
                         [](const auto& info) { return info.param.label; });

TEST(ToolOutputLimitValue, DecimalBytes) {
    struct Case {
        std::string_view text;
        std::uint64_t bytes;
    };
    for (const Case& c :
         {Case{"1", 1}, Case{"007", 7}, Case{"1048576", 1u << 20}, Case{"0001099511627776", std::uint64_t{1} << 40}}) {
        EXPECT_EQ(parse_tool_output_limit(c.text), c.bytes) << c.text;
    }
    EXPECT_EQ(kDefaultToolOutputLimit, 256u << 20);
}

}  // namespace
}  // namespace golden::e2e
