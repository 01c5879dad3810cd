/*
 * Checks the order in which the sources of the worker count are asked, and that unusable variable
 * values end the process. Lookups built in the test stand in for the environment, so nothing has
 * to be set or restored.
 */
#include "runner/worker_count.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/thread.h"
#include "runner/env_testing.h"

namespace golden {
namespace {

// The value is captured by copy, so the lookup stays usable after this function returns. Any other
// variable name reads as unset.
platform::EnvLookup thread_count_variable(std::optional<std::string> value) {
    return [value](std::string_view name) -> std::optional<std::string> {
        return name == kTestThreadsVariable ? value : std::nullopt;
    };
}

TEST(WorkerCount, ComesFromTheOptionThenTheVariableThenTheMachine) {
    RunOptions given;
    given.test_threads = 3;
    // This lookup records a failure if it is called at all.
    EXPECT_EQ(worker_count(given,
                           [](std::string_view) -> std::optional<std::string> {
                               ADD_FAILURE() << "the variable is not read when --test-threads is given";
                               return "abc";
                           }),
              3u);
    EXPECT_EQ(worker_count({}, thread_count_variable("+4")), 4u);
    EXPECT_EQ(worker_count({}, thread_count_variable("12")), 12u);
    // The machine's count differs from host to host, so the expected value is worked out from the
    // same call.
    const std::size_t processors = platform::available_parallelism();
    EXPECT_EQ(worker_count({}, thread_count_variable(std::nullopt)), processors > 0 ? processors : 1);
}

TEST(WorkerCountDeathTest, BadVariableValuesAreAFatalStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const std::string value : {"0", "-1", " 4", "4 ", "abc", "", "+", "18446744073709551616"}) {
        // A fatal stop ends the process, so each value gets a child of its own. The expected text
        // goes through literal_pattern because the macro takes a regular expression, in which the
        // "+" and "." of the message would be operators.
        EXPECT_EXIT(
            worker_count({}, thread_count_variable(value)), ::testing::ExitedWithCode(101),
            testing_support::literal_pattern("GOLDEN_TEST_THREADS is `" + value + "`, should be a positive integer."))
            << value;
    }
}

}  // namespace
}  // namespace golden
