#include "runner/termination_report.h"

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "platform/thread.h"
#include "runner/capture.h"
#include "runner/failure_report.h"
#include "runner/failure_report_testing.h"

namespace golden {
namespace {

using testing_support::kNote;
using testing_support::OutputSatisfies;

class TerminationReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        install_output_capture();
        install_termination_report();
    }
};

void throw_boom() { throw std::runtime_error("boom"); }

// Called through a pointer the compiler cannot see through, so the throw is not flagged.
void (*volatile thrower)() = &throw_boom;

void end_by_an_escaped_exception() noexcept { thrower(); }

// The process dies with capture on: what the test had printed reaches standard output before the
// report of what ended the process.
TEST_F(TerminationReportTest, TerminationShowsTheCapturedBytesBeforeItsReport) {
    const auto captured_then_report = [](const std::string& output) {
        const std::string start =
            "printed by the test\n\nthread 'golden_case' ({id}) panicked at runner/termination_report.cpp:";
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
TEST_F(TerminationReportTest, TerminationByAnEscapedCaseFailureNamesItsMessage) {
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
                return output.starts_with(captured +
                                          "\nthread 'golden_case' ({id}) panicked at runner/termination_report.cpp:") &&
                       output.ends_with(report);
            },
            "the captured report, then the termination report with the same message"));
}

}  // namespace
}  // namespace golden
