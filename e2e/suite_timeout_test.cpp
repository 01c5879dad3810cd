// GOLDEN_TOOL_TIMEOUT end to end: a tool run that outlasts the limit is killed with every process
// it started and fails its case with a byte-exact message; a value that is not a limit fails the
// case before any tool runs; unset, or not reached, the limit changes nothing in the report.
//
// These tests run golden_vell_e2e, whose project root they rewrite, so each holds E2eRoot while it
// runs; the suite's temporary homes go into a fresh TMPDIR that must be empty afterwards.

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "platform/temp_dir.h"
#include "tests/tool_time_limit.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kToolText = (E2eRoot::path() / "target/debug/vell").string();
constexpr std::string_view kIlledTail = " s (GOLDEN_TOOL_TIMEOUT); killed it and every process it started";

std::string run_setup_position() { return suite_position(R"(run(tool_command(home).arg("setup").arg("testid"))"); }

// What golden_setup looks for.
const Environment kReadySetup = {{"FAKE_VELL_STDERR", "READY:testid\\n"}, {"FAKE_VELL_MARKER", "file"}};

Environment with(Environment environment, const Environment& more) {
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
}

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
protected:
    // Runs one case on one worker; the suite's homes go into homes_.
    Execution run_case(std::string_view name, Environment environment) {
        environment.emplace_back("TMPDIR", homes_.path().string());
        return run_executable(GOLDEN_VELL_E2E_PATH, {"--exact", std::string(name), "--test-threads", "1"}, environment);
    }

    void TearDown() override { EXPECT_TRUE(fs::is_empty(homes_.path())) << "a sandbox home outlived its case"; }

    E2eRoot root_;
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

TEST_P(MalformedTimeout, FailsTheCaseBeforeAnyToolRuns) {
    const fs::path log = scratch_.path() / "runs.log";
    const Execution run =
        run_case("golden_setup", {{"GOLDEN_TOOL_TIMEOUT", GetParam().value}, {"FAKE_VELL_LOG", log.string()}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(mask_run_details(run.standard_output),
              failed_run("golden_setup", run_setup_position(),
                         "GOLDEN_TOOL_TIMEOUT must be a number of seconds greater than 0 and at most 1000000000, "
                         "such as 30 or 0.5; got " +
                             GetParam().shown));
    EXPECT_FALSE(fs::exists(log)) << "the tool ran";
}

INSTANTIATE_TEST_SUITE_P(
    Values, MalformedTimeout,
    ::testing::Values(Malformed{"Empty", "", R"("")"}, Malformed{"Word", "abc", R"("abc")"},
                      Malformed{"Zero", "0", R"("0")"}, Malformed{"ZeroWithDecimals", "0.000", R"("0.000")"},
                      Malformed{"Negative", "-1", R"("-1")"}, Malformed{"PlusSign", "+1", R"("+1")"},
                      Malformed{"LeadingBlank", " 1", R"(" 1")"}, Malformed{"TrailingNewline", "1\n", R"("1\n")"},
                      Malformed{"PointWithoutDecimals", "1.", R"("1.")"},
                      Malformed{"PointWithoutWhole", ".5", R"(".5")"}, Malformed{"Exponent", "1e3", R"("1e3")"},
                      Malformed{"DecimalComma", "0,5", R"("0,5")"}, Malformed{"Unit", "5s", R"("5s")"},
                      Malformed{"Overflow", "99999999999999999999", R"("99999999999999999999")"},
                      Malformed{"AboveTheLongest", "1000000000.001", R"("1000000000.001")"},
                      Malformed{"NotText", "1\xff", "\"1\xEF\xBF\xBD\""}),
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
    EXPECT_EQ(limited.standard_output.size(), unset.standard_output.size());
    EXPECT_EQ(mask_run_details(limited.standard_output), expected);
    EXPECT_EQ(limited.standard_error, unset.standard_error);
}

}  // namespace
}  // namespace golden::e2e
