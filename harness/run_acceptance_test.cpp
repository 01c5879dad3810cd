#include "harness/run_acceptance.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runner/env_testing.h"

namespace golden {
namespace {

const FailedCases kThreeAcceptableOneNot{
    {"golden_a", std::nullopt},
    {"golden_b", std::nullopt},
    {"golden_c", std::nullopt},
    {"golden_d", "Run 1 ended with exit status 1 and no check judges it: it may be why run 2 fails.\n"},
};

// The names in the sentence as in a list, the command selecting each, then the one left out.
TEST(RunAcceptanceTest, NamesTheAcceptedCasesAndWhyTheOthersAreLeftOut) {
    const std::string text =
        run_acceptance_text(kThreeAcceptableOneNot, read_suite_settings(testing_support::env_of({})));
    EXPECT_TRUE(text.starts_with("To accept golden_a, golden_b and golden_c in one run, run:\n    GOLDEN_UPDATE=1 "))
        << text;
    EXPECT_TRUE(
        text.ends_with(" --exact golden_a golden_b golden_c --show-output\ngolden_d is left out: run 1 ended "
                       "with exit status 1 and no check judges it: it may be why run 2 fails.\n"))
        << text;
}

// Nothing to say: hints off, update mode on (its accepted cases passed), CI, which refuses update
// mode, or no failed case update mode may accept.
TEST(RunAcceptanceTest, SaysNothingWhereNoCommandWouldHelp) {
    const std::map<std::string, std::string> switched_off[] = {
        {{"GOLDEN_DIFF", "0"}}, {{"GOLDEN_UPDATE", "1"}}, {{"CI", "true"}}, {{"CI", "1"}, {"GOLDEN_UPDATE", "1"}}};
    for (const auto& variables : switched_off) {
        EXPECT_EQ(run_acceptance_text(kThreeAcceptableOneNot, read_suite_settings(testing_support::env_of(variables))),
                  "")
            << variables.begin()->first;
    }
    EXPECT_EQ(run_acceptance_text({{"golden_d", "Update mode cannot accept this run: the tool crashed.\n"}},
                                  read_suite_settings(testing_support::env_of({}))),
              "");
}

}  // namespace
}  // namespace golden
