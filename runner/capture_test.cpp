/*
 * Checks where bytes written through the standard streams and print_to_standard_error end up. One
 * test gives two threads a buffer each and compares the contents after both have ended; the other
 * runs in a child process, where writes without a target must reach the real streams.
 */
#include "runner/capture.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "runner/failure_report_testing.h"

namespace golden {
namespace {

using testing_support::OutputIs;

class OutputCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The threadsafe style starts the test program afresh for the child, so SetUp runs there
        // too and installs the capture before the statement.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        install_output_capture();
    }
};

// Both threads write all three streams in small pieces at the same time; each buffer must hold
// exactly its own thread's bytes, in order.
TEST_F(OutputCaptureTest, EachThreadsWritesGoToItsOwnTarget) {
    // The target belongs to the calling thread, so each thread installs its own. It must also
    // remove it, since the thread's end does not free it.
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

}  // namespace
}  // namespace golden
