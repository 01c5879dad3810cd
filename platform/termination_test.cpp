#include "platform/termination.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include "platform/abnormal_end.h"
#endif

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

#ifndef _WIN32
// The child dumps no core where it dies.
void without_core_files() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

void say_what_ended_the_process(const AbnormalEnd& end) {
    std::fprintf(stderr, "cleaned up after %s", end.request.c_str());
}

// SIGABRT from outside is a request like SIGTERM: cleaned up, then the process ends by it. The
// process's own abort() (the end of a termination report) raises it on its own thread, where the
// signal thread never takes it: the process ends at once, as it always did.
TEST(TerminationDeathTest, AbortFromOutsideIsCleanedUpButTheProcessOwnAbortIsNot) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            without_core_files();
            ASSERT_TRUE(handle_termination_requests().ok());
            add_abnormal_end_task(say_what_ended_the_process);
            ::kill(::getpid(), SIGABRT);
            for (;;) {
                ::pause();
            }
        },
        ::testing::KilledBySignal(SIGABRT), "^cleaned up after SIGABRT$");
    EXPECT_EXIT(
        {
            without_core_files();
            ASSERT_TRUE(handle_termination_requests().ok());
            add_abnormal_end_task(say_what_ended_the_process);
            std::fputs("aborting", stderr);
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "^aborting$");
}
#endif

}  // namespace
}  // namespace golden::platform
