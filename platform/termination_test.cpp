#include "platform/termination.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

void say_exit_handler_ran() { std::fputs("exit handler ran", stderr); }

// Once threads were left running, ending the process runs no exit handler; until then it does.
TEST(EndProcessDeathTest, ThreadsLeftRunningEndTheProcessWithoutExitHandlers) {
    EXPECT_EXIT(
        {
            std::atexit(say_exit_handler_ran);
            end_process(3);
        },
        ::testing::ExitedWithCode(3), "exit handler ran");
    EXPECT_EXIT(
        {
            std::atexit(say_exit_handler_ran);
            std::fputs("before the end", stderr);
            note_threads_left_running();
            end_process(3);
        },
        ::testing::ExitedWithCode(3), "^before the end$");
}

}  // namespace
}  // namespace golden::platform
