#include "harness/run_acceptance.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runner/env_testing.h"

namespace golden {
namespace {

const FailedCases kThreeAcceptableOneNot{
    {"golden_a", {}},
    {"golden_b", {}},
    {"golden_c", {}},
    {"golden_d", {"Run 1 ended with exit status 1 and no check judges it: it may be why run 2 fails.\n", {}}},
};

// The names in the sentence as in a list, the command selecting each, then the one left out.
TEST(RunAcceptanceTest, NamesTheAcceptedCasesAndWhyTheOthersAreLeftOut) {
    const std::string text =
        run_acceptance_text(kThreeAcceptableOneNot, read_suite_settings(testing_support::env_of({})));
    // The command lines are the platform's, one or two.
    EXPECT_TRUE(text.starts_with("To accept golden_a, golden_b and golden_c in one run, run:\n    ")) << text;
    EXPECT_NE(text.find(" --exact golden_a golden_b golden_c --show-output"), std::string::npos) << text;
    EXPECT_TRUE(
        text.ends_with("\ngolden_d is left out: run 1 ended with exit status 1 and no check judges it: it may "
                       "be why run 2 fails.\n"))
        << text;
}

// Nothing to say: hints off, update mode on (its accepted cases passed), CI, which refuses update
// mode, with no actual values saved, or no failed case update mode may accept.
TEST(RunAcceptanceTest, SaysNothingWhereNoCommandWouldHelp) {
    const std::map<std::string, std::string> switched_off[] = {
        {{"GOLDEN_DIFF", "0"}}, {{"GOLDEN_UPDATE", "1"}}, {{"CI", "true"}}, {{"CI", "1"}, {"GOLDEN_UPDATE", "1"}}};
    for (const auto& variables : switched_off) {
        EXPECT_EQ(run_acceptance_text(kThreeAcceptableOneNot, read_suite_settings(testing_support::env_of(variables))),
                  "")
            << variables.begin()->first;
    }
    EXPECT_EQ(run_acceptance_text({{"golden_d", {"Update mode cannot accept this run: the tool crashed.\n", {}}}},
                                  read_suite_settings(testing_support::env_of({}))),
              "");
}

// On CI the saved values of the acceptable cases are copied from the artifact, and only theirs: the
// values of a case left out stay in it.
TEST(RunAcceptanceTest, OnCiCopiesTheSavedValuesOfTheAcceptableCases) {
    const FailedCases failed{
        {"golden_list_empty", {std::nullopt, {"list_empty.exitcode", "list_empty.stdout"}}},
        {"golden_setup", {std::nullopt, {"setup.exitcode"}}},
        {"golden_deliver", {"Run 1 ended with exit status 1 and no check judges it.\n", {"deliver.exitcode"}}},
    };
    EXPECT_EQ(run_acceptance_text(failed, read_suite_settings(testing_support::env_of(
                                              {{"CI", "true"}, {"GOLDEN_ACTUAL_DIR", "/ci/actual"}}))),
              "CI never rewrites golden files: to accept golden_list_empty and golden_setup, take the folder "
              "GOLDEN_ACTUAL_DIR names (/ci/actual) from the CI run's artifacts and, in your checkout, run:\n"
              "    cp /path/to/artifact/list_empty.exitcode /path/to/artifact/list_empty.stdout "
              "/path/to/artifact/setup.exitcode tests/golden/vell/ && git diff tests/golden/vell\n"
              "golden_deliver is left out: run 1 ended with exit status 1 and no check judges it.\n");
}

}  // namespace
}  // namespace golden
