/*
 * Exercises the process-wide task registry and the signal naming through their public functions.
 * The registry outlives each test, so tasks that capture a local by reference must be run or
 * withdrawn before that local goes away.
 */
#include "platform/abnormal_end.h"

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

TEST(AbnormalEndTasks, EachRegisteredTaskRunsOnceInOrderWithTheEnd) {
    std::vector<std::string> ran;
    add_abnormal_end_task([&ran](const AbnormalEnd& end) { ran.push_back("first " + end.request); });
    const std::uint64_t withdrawn =
        add_abnormal_end_task([&ran](const AbnormalEnd& end) { ran.push_back("withdrawn " + end.request); });
    add_abnormal_end_task([&ran](const AbnormalEnd& end) { ran.push_back("second " + end.request); });
    withdraw_abnormal_end_task(withdrawn);

    run_abnormal_end_tasks({"SIGTERM"});
    // The first run took the tasks out of the registry, so this one finds it empty; a task run
    // again would append an entry with an empty request.
    run_abnormal_end_tasks({});

    EXPECT_EQ(ran, (std::vector<std::string>{"first SIGTERM", "second SIGTERM"}));
}

TEST(AbnormalEndTasks, SignalsAreNamedAsPeopleWriteThem) {
    EXPECT_EQ(signal_name(SIGTERM), "SIGTERM");
    EXPECT_EQ(signal_name(SIGINT), "SIGINT");
#ifdef SIGHUP
    EXPECT_EQ(signal_name(SIGHUP), "SIGHUP");
    EXPECT_EQ(signal_name(SIGUSR1), "SIGUSR1");
#endif
    // Zero is neither in the table nor a real-time signal, so it gets the numbered fallback.
    EXPECT_EQ(signal_name(0), "signal 0");
}

#ifdef SIGRTMIN
TEST(AbnormalEndTasks, RealTimeSignalsAreNamedFromTheFirst) {
    EXPECT_EQ(signal_name(SIGRTMIN), "SIGRTMIN");
    EXPECT_EQ(signal_name(SIGRTMIN + 3), "SIGRTMIN+3");
    EXPECT_EQ(signal_name(SIGPWR), "SIGPWR");
    EXPECT_EQ(signal_name(SIGIO), "SIGIO");
}
#endif

}  // namespace
}  // namespace golden::platform
