#include "platform/deadline.h"

#include <chrono>

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// While the process stands still, deadlines stand still with it, and once it goes on the time
// stopped is not counted.
TEST(Deadline, TimeSpentStoppedIsNotCounted) {
    const Clock::time_point real_start = Clock::now();
    const Deadline running_start = time_running();

    stop_began();
    const Clock::time_point stop_start = Clock::now();
    const Deadline deadline = deadline_after(1ms);
    while (Clock::now() < stop_start + 50ms) {
        ASSERT_FALSE(has_passed(deadline));
        ASSERT_EQ(milliseconds_left(deadline, 1000), 1);
    }
    const Clock::time_point stop_end = Clock::now();
    stop_ended();

    const Deadline running_end = time_running();
    const Clock::time_point real_end = Clock::now();
    EXPECT_LE(running_end - running_start, (real_end - real_start) - (stop_end - stop_start));
    while (!has_passed(deadline)) {
    }
    EXPECT_EQ(milliseconds_left(deadline, 1000), 0);
}

}  // namespace
}  // namespace golden::platform
