/*
 * Feeds hand-made outcomes to count_result and checks the counters and the verdict that follows
 * from them.
 */
#include "runner/summary.h"

#include <gtest/gtest.h>

namespace golden {
namespace {

TEST(CountResult, EachOutcomeCountsOnce) {
    RunSummary summary;
    // Set by hand, as count_result does not touch it; the sum below must reach it: 1 + 4 + 1 + 0.
    summary.total = 6;
    for (const TestOutcome& outcome :
         {TestOutcome::ok(), TestOutcome::failed(),
          TestOutcome::failed_with_message("panicked after reporting success"), TestOutcome::ignored(),
          TestOutcome::time_limit_exceeded(), TestOutcome::failed_with_message("m")}) {
        summary.count_result(outcome);
    }
    EXPECT_EQ(summary.passed, 1u);
    EXPECT_EQ(summary.failed, 4u);
    EXPECT_EQ(summary.ignored, 1u);
    EXPECT_EQ(summary.passed + summary.failed + summary.ignored + summary.measured, summary.total);
    EXPECT_FALSE(summary.verdict());
}

TEST(CountResult, VerdictHoldsWhileNothingFailed) {
    RunSummary summary;
    // A run with no results yet passes, and ignored cases do not spoil it.
    EXPECT_TRUE(summary.verdict());
    summary.count_result(TestOutcome::ok());
    summary.count_result(TestOutcome::ignored());
    EXPECT_TRUE(summary.verdict());
    summary.count_result(TestOutcome::time_limit_exceeded());
    EXPECT_FALSE(summary.verdict());
}

}  // namespace
}  // namespace golden
