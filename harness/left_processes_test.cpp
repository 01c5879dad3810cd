/*
 * Pins the exact wording of the three messages, including quoting, singular and plural forms, and
 * the closing newline where there is one. Processes are given as literals of id and command line,
 * so none is started.
 */
#include "harness/left_processes.h"

#include <gtest/gtest.h>

namespace golden {
namespace {

TEST(LeftProcesses, AKilledProcessIsNamedWithItsCaseIdAndQuotedCommand) {
    // Only the words that need it are quoted: the one with a space and the one with a single
    // quote.
    EXPECT_EQ(killed_process_line("golden_setup", {4242, {"/opt/vell", "daemon", "two words", "it's"}}),
              "golden_setup: killed process 4242, which the case left running: /opt/vell daemon 'two words' "
              "'it'\\''s'\n");
    // An empty command line gets a placeholder, so the message never ends in a bare colon.
    EXPECT_EQ(killed_process_line("golden_setup", {7, {}}),
              "golden_setup: killed process 7, which the case left running: (no command line)\n");
}

TEST(LeftProcesses, AHomeLeftBehindIsNamedAsAShellWord) {
    EXPECT_EQ(home_left_line("golden_stop_all", "/tmp/.tmpAbc123"),
              "golden_stop_all: could not remove its sandbox home /tmp/.tmpAbc123\n");
    EXPECT_EQ(home_left_line("golden_stop_all", "/tmp/a b"),
              "golden_stop_all: could not remove its sandbox home '/tmp/a b'\n");
}

TEST(LeftProcesses, TheFailureCountsAndListsThem) {
    EXPECT_EQ(left_processes_failure({{12, {"vell", "live"}}}),
              "the case left 1 process running, killed at its end (GOLDEN_LEAKS=fail): 12 vell live");
    // Two entries switch the noun to the plural and bring in the separator.
    EXPECT_EQ(left_processes_failure({{12, {"vell"}}, {13, {"sleep", "60"}}}),
              "the case left 2 processes running, killed at its end (GOLDEN_LEAKS=fail): 12 vell; 13 sleep 60");
}

}  // namespace
}  // namespace golden
