/*
 * Checks how the stack size is parsed, that it is read once per process, and what a started thread
 * takes over from its starter. The parsing cases are a table of plain values, while the read-once
 * case changes the environment and so runs in a process of its own. The thread cases share one
 * helper, which joins the child before handing back what the child saw.
 */
#include "runner/threads.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "runner/capture.h"
#include "runner/termination_report.h"

namespace golden {
namespace {

TEST(ParseMinStack, TakesAnUnsignedDecimalElseTwoMebibytes) {
    struct Case {
        std::optional<std::string> value;
        std::size_t expected;
    };
    // The last rejected value, 18446744073709551616, is 2^64, one more than 64 bits hold: it gives
    // the default and is not cut down to the largest size.
    const Case cases[] = {
        {std::nullopt, 2097152},
        {"abc", 2097152},
        {"+1048576", 1048576},
        {"1048576", 1048576},
        {"", 2097152},
        {" 1048576", 2097152},
        {"1048576 ", 2097152},
        {"-1048576", 2097152},
        {"++1048576", 2097152},
        {"18446744073709551616", 2097152},
        // A minimum: below what the suite's own code needs, the smallest stack it runs on.
        {"0", kSmallestMinStack},
        {"1", kSmallestMinStack},
        {"65536", kSmallestMinStack},
        {std::to_string(kSmallestMinStack + 1), kSmallestMinStack + 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_min_stack(c.value), c.expected) << c.value.value_or("(absent)");
    }
}

TEST(MinStackSize, IsReadOncePerProcess) {
    // The threadsafe style starts the test program afresh for the child, so no earlier test can
    // have made the first call that fixes the value.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testing_support::set_env_var("GOLDEN_MIN_STACK", "+1048576");
            const std::size_t first = min_stack_size();
            testing_support::set_env_var("GOLDEN_MIN_STACK", "4194304");
            std::_Exit(first == 1048576 && min_stack_size() == 1048576 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

struct Seen {
    std::string name;
    CaptureTarget target;
};

// The child writes into a local of this function by reference, so the join has to come before
// `seen` is returned.
Seen run_on_started_thread() {
    Seen seen;
    auto thread = start_thread("golden_child", [&seen] {
        seen.name = platform::current_thread_name();
        seen.target = current_capture_target();
        // Without a capture target the line would go to the test program's real output.
        if (seen.target) {
            std::cout << "from the child\n";
        }
    });
    // EXPECT and not ASSERT: the fatal form returns without a value, which a function returning
    // Seen cannot do.
    EXPECT_TRUE(thread.ok());
    if (thread.ok()) {
        EXPECT_TRUE(thread.value().join());
    }
    return seen;
}

TEST(StartThread, NewThreadIsNamedAndJoinsItsStartersCapture) {
    install_output_capture();
    install_termination_report();
    const auto buffer = std::make_shared<CaptureBuffer>();
    set_capture_target(buffer);
    const Seen seen = run_on_started_thread();
    // Cleared before the checks, so that neither their messages nor later tests on this thread end
    // up in the buffer.
    set_capture_target(nullptr);
    EXPECT_EQ(seen.name, "golden_child");
    EXPECT_EQ(seen.target, buffer);
    EXPECT_EQ(buffer->contents(), "from the child\n");
}

TEST(StartThread, NothingIsInheritedWhenTheStarterDoesNotCapture) {
    set_capture_target(nullptr);
    EXPECT_EQ(run_on_started_thread().target, nullptr);
}

}  // namespace
}  // namespace golden
