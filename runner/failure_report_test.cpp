/*
 * Pins the exact text of failed checks and failure reports, the stream or buffer they reach, and
 * the exit status of a fatal stop. The in-process tests install a capture buffer, run a check and
 * look at the CaseFailure it throws or at the buffer's bytes. The death tests run their reports in
 * a child process, because the note and the backtrace setting are settled once per process, at the
 * first report. The child ends through std::_Exit or fatal_stop, and a matcher then compares its
 * standard error with thread ids replaced by {id}.
 */
#include "runner/failure_report.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/standard_streams.h"
#include "platform/testing.h"
#include "platform/thread.h"
#include "runner/capture.h"
#include "runner/checks.h"
#include "runner/failure_report_testing.h"
#include "runner/source_position_testing.h"

namespace golden {
namespace {

using testing_support::kNote;
using testing_support::OutputIs;
using testing_support::OutputSatisfies;

// Passed in explicitly, so the expected text does not move when lines of this test file do. The
// path is already relative to the project root and is expected in the report unchanged.
const SourcePosition kSetupExitCheck{"tests/golden_vell.cpp", 203, 5};

// The note appears only in the first report of a process, so every test that looks at a whole
// report runs it in a fresh child process.
class FailureReportTest : public ::testing::Test {
protected:
    // The "threadsafe" style starts the test binary anew for the child and runs only the current
    // test up to its death statement. A plain fork would inherit the parent's state, where an
    // earlier test may already have used up the note.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Runs `check` and returns the message that ended the case, or nothing when the check passed.
std::optional<std::string> failure_of(const std::function<void()>& check) {
    // With a buffer installed the report stays out of the test run's own standard error, and the
    // failure reads its message back from these bytes.
    const auto buffer = std::make_shared<CaptureBuffer>();
    set_capture_target(buffer);
    std::optional<std::string> message;
    try {
        check();
    } catch (const CaseFailure& failure) {
        // Holds the message lines alone, without header or note, so the result is the same whether
        // or not this was the first report of the process.
        message = failure.message();
    }
    // Reached after a pass and after a CaseFailure alike. Left installed, the target would swallow
    // later reports of this thread.
    set_capture_target(nullptr);
    return message;
}

// Covers both forms of message: two operands listed under a heading, and the bare text of a
// condition. Strings are compared and shown as byte lists, so "OK\n" becomes [79, 75, 10] and a
// differing line end is visible as an extra 13.
TEST(Checks, FailedChecksEndTheCaseWithTheirMessage) {
    struct Case {
        const char* what;
        std::function<void()> check;
        std::string message;
    };
    // The row with "\xff\x00" gives its length, 2, because a string built from the bare literal
    // would stop before the zero byte. It also expects 255 and not -1 for the first byte.
    const Case cases[] = {
        {"integers with a message", [] { check_equal(1, 0, "exit code mismatch for setup"); },
         "assertion `left == right` failed: exit code mismatch for setup\n  left: 1\n right: 0"},
        {"integers without a message", [] { check_equal(-1, 0); },
         "assertion `left == right` failed\n  left: -1\n right: 0"},
        {"empty against three bytes", [] { check_equal(std::string(), std::string("OK\n")); },
         "assertion `left == right` failed\n  left: []\n right: [79, 75, 10]"},
        {"bytes are unsigned", [] { check_equal(std::string("\xff\x00", 2), std::string("\r\n"), "bytes"); },
         "assertion `left == right` failed: bytes\n  left: [255, 0]\n right: [13, 10]"},
        {"line ends differ", [] { GOLDEN_CHECK_EQ(std::string("a\r\n"), std::string("a\n")); },
         "assertion `left == right` failed\n  left: [97, 13, 10]\n right: [97, 10]"},
        {"condition with a message", [] { check_true(false, "setup stderr should contain 'READY:testid', got: "); },
         "setup stderr should contain 'READY:testid', got: "},
        {"condition text", [] { GOLDEN_CHECK(std::string_view(".tuk/vellery").ends_with("ready")); },
         "assertion failed: std::string_view(\".tuk/vellery\").ends_with(\"ready\")"},
        {"condition text with a message", [] { GOLDEN_CHECK_MSG(1 + 1 == 3, "arithmetic"); }, "arithmetic"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure_of(c.check), c.message) << c.what;
    }
}

// Lists of whole outputs are formatted in blocks; every byte value, many times over, crosses them.
TEST(Checks, LongByteListsHoldEveryByteInOrder) {
    // 40 rounds of 256 values make 10240 bytes. One round lists 658 digits and 512 separator
    // characters, so the expected list is 40 * 1170 - 2 = 46798 characters long, the first number
    // having no separator before it.
    std::string bytes;
    std::string listed;
    for (int round = 0; round < 40; ++round) {
        for (int value = 0; value < 256; ++value) {
            // Where char is signed, values from 128 up are stored as negative numbers, yet the
            // list must still show them as 128 to 255.
            bytes += static_cast<char>(value);
            listed += (listed.empty() ? "" : ", ") + std::to_string(value);
        }
    }
    EXPECT_EQ(failure_of([&] { check_equal(bytes, "A", "listing"); }),
              "assertion `left == right` failed: listing\n  left: [" + listed + "]\n right: [65]");
}

// The expected nullopt means that no CaseFailure was thrown, which an empty message would not
// prove. One call compares a std::string with a literal, so operands of different types are
// covered too.
TEST(Checks, PassingChecksReturnQuietly) {
    EXPECT_EQ(failure_of([] {
                  check_equal(0, 0, "exit code");
                  check_equal(std::string("OK\n"), "OK\n");
                  check_true(true, "never shown");
                  GOLDEN_CHECK(2 > 1);
              }),
              std::nullopt);
}

// A default argument is evaluated at each call, so the returned position is the caller's and not
// that of this declaration. The text parameter only gives the calls a literal to hold a
// parenthesis.
SourcePosition called_at(std::string_view, const SourcePosition& at = SourcePosition::here()) { return at; }

// Puts the same call inside a macro expansion, the situation the check macros are in.
#define GOLDEN_CALLED_AT(text) called_at(text)

// The test helper's rule against the compiler's own positions, for each shape of call the tests
// expect positions of; the parentheses in literals must not count.
TEST(Checks, CompiledCallPositionIsWhereTheCompilerPlacesTheCall) {
    // The four calls below must stay on consecutive lines directly after this one: the table
    // reaches them as line to line + 3. A line put in between, even a comment, shifts every
    // expected position after it.
    const unsigned line = __LINE__ + 1;
    const SourcePosition function = called_at("(");
    const SourcePosition qualified = golden::called_at(")");
    const SourcePosition macro = GOLDEN_CALLED_AT(")");
    const SourcePosition macro_on_two_lines = GOLDEN_CALLED_AT(  // closed on the next line
        "(");
    // Columns count from 1 and name the first character of the call: `called_at` follows 36
    // characters, hence 37. Each source string repeats the call as it stands in this file, line
    // break and indentation included, so renaming a variable or editing a call means changing its
    // row as well.
    const struct {
        SourcePosition reported;
        unsigned line;
        unsigned column;
        std::string_view source;
    } calls[] = {
        {function, line, 37, "called_at(\"(\");"},
        {qualified, line + 1, 38, "golden::called_at(\")\");"},
        {macro, line + 2, 34, "GOLDEN_CALLED_AT(\")\");"},
        {macro_on_two_lines, line + 3, 47, "GOLDEN_CALLED_AT(  // closed on the next line\n        \"(\");"},
    };
    for (const auto& call : calls) {
        // The expected position is computed from the call's start and its text, since a call that
        // spans two lines has more than one line it could be placed on. The path is left to the
        // next test.
        const SourcePosition expected =
            testing_support::compiled_call_position(__FILE__, call.line, call.column, call.source);
        EXPECT_EQ(call.reported.line, expected.line) << call.source;
        EXPECT_EQ(call.reported.column, expected.column) << call.source;
    }
}

// Checks the path, the position and the condition text together, as they appear in a real report
// made by a check macro.
TEST(Checks, MacroPositionIsTheCompilersInThePathFromTheProjectRoot) {
    const auto buffer = std::make_shared<CaptureBuffer>();
    set_capture_target(buffer);
    // The check must stay exactly two lines below. As __LINE__ is at least 1, the condition `line
    // == 0` is false and the check fails every time.
    const unsigned line = __LINE__ + 2;
    try {
        GOLDEN_CHECK(line == 0);
    } catch (const CaseFailure&) {
    }
    set_capture_target(nullptr);
    // Column 9 is the first character after the eight spaces of indentation inside the try block.
    const SourcePosition at =
        testing_support::compiled_call_position("runner/failure_report_test.cpp", line, 9, "GOLDEN_CHECK(line == 0);");
    // Starts after the thread name and id, which vary between runs. Searching for this part also
    // leaves open whether the note follows, which depends on the tests that ran earlier in this
    // process.
    const std::string expected = "panicked at runner/failure_report_test.cpp:" + std::to_string(at.line) + ":" +
                                 std::to_string(at.column) + ":\nassertion failed: line == 0\n";
    EXPECT_NE(buffer->contents().find(expected), std::string::npos) << buffer->contents();
}

// The first report comes from a failed check and the next two from direct calls, so the note is
// shown to be counted per process and not per way of reporting.
TEST_F(FailureReportTest, OnlyTheFirstReportOfTheProcessCarriesTheNote) {
    EXPECT_EXIT(
        {
            platform::set_current_thread_name("golden_setup");
            try {
                // The position is the fourth argument here, which replaces the call's own and
                // makes the header predictable.
                check_equal(1, 0, "exit code mismatch for setup", kSetupExitCheck);
            } catch (const CaseFailure&) {
            }
            write_failure_report("second", {"tests/golden_vell.cpp", 101, 5});
            write_failure_report("third", {"tests/golden_vell.cpp", 105, 5});
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        OutputIs(std::string("\nthread 'golden_setup' ({id}) panicked at tests/golden_vell.cpp:203:5:\n"
                             "assertion `left == right` failed: exit code mismatch for setup\n"
                             "  left: 1\n"
                             " right: 0\n") +
                 kNote +
                 "\nthread 'golden_setup' ({id}) panicked at tests/golden_vell.cpp:101:5:\nsecond\n"
                 "\nthread 'golden_setup' ({id}) panicked at tests/golden_vell.cpp:105:5:\nthird\n"));
}

// The note belongs to the first report wherever that report goes. Here it lands in the buffer, so
// the later report on standard error has none, and the expected text ends with the note from the
// captured bytes.
TEST_F(FailureReportTest, ReportGoesToTheCaptureTargetWhenInstalledElseToStandardError) {
    EXPECT_EXIT(
        {
            const auto buffer = std::make_shared<CaptureBuffer>();
            set_capture_target(buffer);
            write_failure_report("captured", kSetupExitCheck);
            set_capture_target(nullptr);
            write_failure_report("not captured", kSetupExitCheck);
            // Shows the captured bytes after what reached standard error directly.
            (void)platform::write_standard_error("--- captured:" + buffer->contents());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        OutputIs(std::string("\nthread '<unnamed>' ({id}) panicked at tests/golden_vell.cpp:203:5:\nnot captured\n"
                             "--- captured:"
                             "\nthread '<unnamed>' ({id}) panicked at tests/golden_vell.cpp:203:5:\ncaptured\n") +
                 kNote));
}

// The message is over 2000 bytes long and the comparison is for equality, so a cut, repeated or
// reordered piece fails the test, as does a note that does not follow the last byte.
TEST_F(FailureReportTest, ReportLongerThanTheSingleWriteIsWrittenWhole) {
    const std::string message = "setup stderr should contain 'READY:testid', got: " + std::string(2000, 'e');
    EXPECT_EXIT(
        {
            platform::set_current_thread_name("golden_setup");
            write_failure_report(message, {"tests/golden_vell.cpp", 209, 5});
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        OutputIs("\nthread 'golden_setup' ({id}) panicked at tests/golden_vell.cpp:209:5:\n" + message + "\n" + kNote));
}

// Eight threads fail at the same moment, again and again, half of them with reports too long for
// a single write.
TEST_F(FailureReportTest, SimultaneousReportsDoNotMixAndOnlyOneCarriesTheNote) {
    // These are static so that the lambdas can use them without a capture. The vector constructor
    // below takes its fill value by reference, which an uncaptured automatic variable would not
    // allow.
    static constexpr int kThreads = 8;
    static constexpr int kReportsPerThread = 25;
    // Each thread repeats a letter of its own: thread 2 writes 100 times 'c', thread 3 writes 1500
    // times 'd'. Bytes from another thread's report therefore show up as a mismatch.
    const auto message_of = [](int thread) {
        return std::string(thread % 2 == 0 ? 100 : 1500, static_cast<char>('a' + thread));
    };
    // All reports of one thread are identical, so the check below can count them but not tell them
    // apart.
    std::vector<std::string> reports;
    for (int thread = 0; thread < kThreads; ++thread) {
        reports.push_back("\nthread 'case_" + std::to_string(thread) +
                          "' ({id}) panicked at tests/golden_vell.cpp:1:1:\n" + message_of(thread) + "\n");
    }
    // Reads the output from the front, taking one complete report at a time from whichever thread
    // matches. The order between threads is free. The thread names differ, so at most one report
    // can match at a given position.
    const auto whole_reports_and_one_note_after_the_first = [reports](const std::string& output) {
        std::vector<int> left(reports.size(), kReportsPerThread);
        std::size_t position = 0;
        for (int count = 0; count < kThreads * kReportsPerThread; ++count) {
            bool matched = false;
            for (std::size_t thread = 0; thread < reports.size() && !matched; ++thread) {
                // The position moves only past text that has matched, so it never exceeds the
                // output's size and compare cannot throw.
                if (left[thread] > 0 && output.compare(position, reports[thread].size(), reports[thread]) == 0) {
                    --left[thread];
                    matched = true;
                    position += reports[thread].size();
                }
            }
            // No complete report starts here: two were mixed, one is missing, or a note stands
            // where none may be.
            if (!matched) {
                return false;
            }
            // The note is accepted in this one place. A second note makes the next round fail to
            // match or leaves bytes over at the end.
            if (count == 0) {
                if (output.compare(position, std::string_view(kNote).size(), kNote) != 0) {
                    return false;
                }
                position += std::string_view(kNote).size();
            }
        }
        // After 8 * 25 = 200 reports nothing may remain.
        return position == output.size();
    };
    EXPECT_EXIT(
        {
            std::atomic<int> waiting{kThreads};
            std::vector<std::thread> threads;
            for (int thread = 0; thread < kThreads; ++thread) {
                // The thread number is captured by value because the loop variable changes while
                // the threads run. The rest is captured by reference and outlives them, as they
                // are joined first.
                threads.emplace_back([&, thread] {
                    platform::set_current_thread_name("case_" + std::to_string(thread));
                    const std::string message = message_of(thread);
                    // A start gate: each thread counts itself down and spins until all eight have
                    // arrived. The message is built before it, so that the first reports collide
                    // as closely as possible.
                    --waiting;
                    while (waiting.load() > 0) {
                    }
                    for (int report = 0; report < kReportsPerThread; ++report) {
                        write_failure_report(message, {"tests/golden_vell.cpp", 1, 1});
                    }
                });
            }
            for (std::thread& thread : threads) {
                // std::_Exit would otherwise cut off threads that are still writing.
                thread.join();
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        OutputSatisfies(whole_reports_and_one_note_after_the_first, "whole reports, the note right after the first"));
}

// Frames differ between builds, so the predicate fixes only the headers and the line that opens
// each backtrace.
TEST_F(FailureReportTest, NoReportCarriesTheNoteWhileBacktracesAreOn) {
    const auto backtraces_and_no_note = [](const std::string& output) {
        const std::string first =
            "\nthread '<unnamed>' ({id}) panicked at tests/golden_vell.cpp:1:1:\nfirst\nstack backtrace:\n";
        // Searched for instead of compared at an offset, because the first backtrace has no known
        // length.
        const std::size_t second = output.find(
            "\nthread '<unnamed>' ({id}) panicked at tests/golden_vell.cpp:2:1:\nsecond\nstack backtrace:\n");
        return output.compare(0, first.size(), first) == 0 && second != std::string::npos &&
               output.find("note: run with `GOLDEN_BACKTRACE=1`") == std::string::npos;
    };
    // The variable is set before the first report, the moment at which it is read.
    EXPECT_EXIT(
        {
            testing_support::set_env_var("GOLDEN_BACKTRACE", "1");
            write_failure_report("first", {"tests/golden_vell.cpp", 1, 1});
            write_failure_report("second", {"tests/golden_vell.cpp", 2, 1});
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), OutputSatisfies(backtraces_and_no_note, "two reports with backtraces, no note"));
}

// The first report sees "0" and carries the note. Changing the variable to "full" afterwards must
// have no effect, and the exact comparison would fail on any backtrace in the second report.
TEST_F(FailureReportTest, BacktraceSettingIsReadOnceAtTheFirstReport) {
    EXPECT_EXIT(
        {
            testing_support::set_env_var("GOLDEN_BACKTRACE", "0");
            write_failure_report("first", {"tests/golden_vell.cpp", 1, 1});
            testing_support::set_env_var("GOLDEN_BACKTRACE", "full");
            write_failure_report("second", {"tests/golden_vell.cpp", 2, 1});
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        OutputIs(std::string("\nthread '<unnamed>' ({id}) panicked at tests/golden_vell.cpp:1:1:\nfirst\n") + kNote +
                 "\nthread '<unnamed>' ({id}) panicked at tests/golden_vell.cpp:2:1:\nsecond\n"));
}

// No std::_Exit follows the call: if fatal_stop returned, the death test would fail because its
// statement did not end the process.
TEST_F(FailureReportTest, FatalStopEndsTheProcessWith101AfterItsReport) {
    EXPECT_EXIT(
        {
            platform::set_current_thread_name("main");
            fatal_stop("GOLDEN_TEST_THREADS is `0`, should be a positive integer.", {"runner/engine.cpp", 40, 9});
        },
        ::testing::ExitedWithCode(101),
        OutputIs(std::string("\nthread 'main' ({id}) panicked at runner/engine.cpp:40:9:\n"
                             "GOLDEN_TEST_THREADS is `0`, should be a positive integer.\n") +
                 kNote));
}

// A fatal stop on a thread that captures its output must not lose what it captured, nor its
// report, inside a buffer that nobody will read: both reach the real streams, captured bytes first.
TEST_F(FailureReportTest, FatalStopWhileCapturingShowsTheCapturedBytesFirst) {
    // A death test matches standard error alone. Sending standard output to the same place makes
    // the captured bytes visible to the matcher and fixes their order relative to the report.
    EXPECT_EXIT(
        {
            testing_support::send_standard_output_to_standard_error();
            platform::set_current_thread_name("main");
            const auto buffer = std::make_shared<CaptureBuffer>();
            buffer->append("captured before the stop\n");
            set_capture_target(buffer);
            fatal_stop("failed to spawn thread to run test: Resource temporarily unavailable (os error 11)",
                       {"runner/engine.cpp", 7, 13});
        },
        ::testing::ExitedWithCode(101),
        OutputIs(std::string("captured before the stop\n"
                             "\nthread 'main' ({id}) panicked at runner/engine.cpp:7:13:\n"
                             "failed to spawn thread to run test: Resource temporarily unavailable (os error 11)\n") +
                 kNote));
}

}  // namespace
}  // namespace golden
