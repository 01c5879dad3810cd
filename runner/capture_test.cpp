#include "runner/capture.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "platform/thread.h"
#include "runner/failure_report.h"
#include "runner/failure_report_testing.h"

namespace golden {
namespace {

using testing_support::kNote;
using testing_support::OutputIs;
using testing_support::OutputSatisfies;

class OutputCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        install_output_capture();
    }
};

// Both threads write all three streams in small pieces at the same time; each buffer must hold
// exactly its own thread's bytes, in order.
TEST_F(OutputCaptureTest, EachThreadsWritesGoToItsOwnTarget) {
    const auto write_lines = [](const CaptureTarget& target, char tag) {
        set_capture_target(target);
        for (int index = 0; index < 200; ++index) {
            std::cout << tag << index << '\n';
            std::cerr << tag;
            std::clog << '.' << std::flush;
            print_to_standard_error("|");
        }
        set_capture_target(nullptr);
    };
    std::string expected_a;
    std::string expected_b;
    for (int index = 0; index < 200; ++index) {
        expected_a += "a" + std::to_string(index) + "\na.|";
        expected_b += "b" + std::to_string(index) + "\nb.|";
    }
    const auto buffer_a = std::make_shared<CaptureBuffer>();
    const auto buffer_b = std::make_shared<CaptureBuffer>();
    std::thread thread_a(write_lines, buffer_a, 'a');
    std::thread thread_b(write_lines, buffer_b, 'b');
    thread_a.join();
    thread_b.join();
    EXPECT_EQ(buffer_a->contents(), expected_a);
    EXPECT_EQ(buffer_b->contents(), expected_b);
}

TEST_F(OutputCaptureTest, WithoutTargetWritesReachTheRealStreamsAtOnce) {
    EXPECT_EXIT(
        {
            testing_support::send_standard_output_to_standard_error();
            std::cout << "out ";
            std::cerr << "err ";
            std::clog << "log ";
            print_to_standard_error("print\n");
            set_capture_target(std::make_shared<CaptureBuffer>());
            std::cout << "captured";
            std::cerr << "captured";
            print_to_standard_error("captured");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), OutputIs("out err log print\n"));
}

void throw_boom() { throw std::runtime_error("boom"); }

// Called through a pointer the compiler cannot see through, so the throw is not flagged.
void (*volatile thrower)() = &throw_boom;

void end_by_an_escaped_exception() noexcept { thrower(); }

// The process dies with capture on: what the test had printed reaches standard output before the
// report of what ended the process.
TEST_F(OutputCaptureTest, TerminationShowsTheCapturedBytesBeforeItsReport) {
    const auto captured_then_report = [](const std::string& output) {
        const std::string start = "printed by the test\n\nthread 'golden_case' ({id}) panicked at runner/capture.cpp:";
        const std::string end = ":\nthe process was terminated by an uncaught exception: boom\n" + std::string(kNote);
        return output.size() > start.size() + end.size() && output.compare(0, start.size(), start) == 0 &&
               output.compare(output.size() - end.size(), end.size(), end) == 0;
    };
    EXPECT_EXIT(
        {
            // Whatever stdio still buffers for the old standard output (the test program's own
            // greeting) goes there first, not into the output checked below should the abort flush it.
            testing_support::send_standard_output_to_standard_error();
            platform::set_current_thread_name("golden_case");
            set_capture_target(std::make_shared<CaptureBuffer>());
            std::cout << "printed by the test\n";
            end_by_an_escaped_exception();
        },
        testing_support::ended_by_abort, OutputSatisfies(captured_then_report, "the captured bytes, then the report"));
}

void fail_the_case() { fail_case("exit code mismatch", {"tests/golden_vell.cpp", 40, 5}); }

void (*volatile case_failer)() = &fail_the_case;

void end_by_an_escaped_case_failure() noexcept { case_failer(); }

// A failed check's message that stays inside the capture buffer is still named by the termination
// report, after the captured bytes have gone out.
TEST_F(OutputCaptureTest, TerminationByAnEscapedCaseFailureNamesItsMessage) {
    EXPECT_EXIT(
        {
            testing_support::send_standard_output_to_standard_error();
            platform::set_current_thread_name("golden_case");
            set_capture_target(std::make_shared<CaptureBuffer>());
            end_by_an_escaped_case_failure();
        },
        testing_support::ended_by_abort,
        OutputSatisfies(
            [](const std::string& output) {
                const std::string captured =
                    "\nthread 'golden_case' ({id}) panicked at tests/golden_vell.cpp:40:5:\nexit code mismatch\n" +
                    std::string(kNote);
                const std::string report = ":\nexit code mismatch\n";
                return output.starts_with(captured + "\nthread 'golden_case' ({id}) panicked at runner/capture.cpp:") &&
                       output.ends_with(report);
            },
            "the captured report, then the termination report with the same message"));
}

}  // namespace
}  // namespace golden
