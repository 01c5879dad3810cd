#include "harness/kept_homes.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace golden {
namespace {

// Two runs as the suite records them: the sandbox variables, a program, and words that a shell
// would split or expand, one of them not text.
const std::vector<platform::ProcessCommand> kRuns = {
    {"/t/vell", {"setup", "testid"}, {{"HOME", "/tmp/.tmpAbc"}, {"LIVE", "/t/vell live"}}},
    {"bash", {"-c", "echo 'hi' | /t/vell deliver 50%"}, {{"HOME", "/tmp/.tmp\xff"}}},
};

TEST(ReproduceScriptTest, PosixShellScriptRepeatsEachRunByItsBytes) {
    EXPECT_EQ(posix_reproduce_script("golden_deliver", "/work/it's here", kRuns),
              "#!/bin/sh\n"
              "# The tool runs of golden_deliver, in the order the suite ran them: the same program, arguments and\n"
              "# sandbox variables, standard input at its end, the suite's working directory.\n"
              "cd -- '/work/it'\\''s here' || exit\n"
              "HOME=/tmp/.tmpAbc LIVE='/t/vell live' /t/vell setup testid </dev/null\n"
              "HOME=/tmp/.tmp\"$(printf '\\377')\" bash -c 'echo '\\''hi'\\'' | /t/vell deliver 50%' </dev/null\n");
}

// A program named like an assignment still runs as the program.
TEST(ReproduceScriptTest, PosixProgramHoldingAnEqualsSignIsQuoted) {
    const std::vector<platform::ProcessCommand> runs = {{"VELL_BINARY=x", {"setup"}, {{"HOME", "/h"}}}};
    EXPECT_TRUE(
        posix_reproduce_script("golden_setup", "/w", runs).ends_with("HOME=/h 'VELL_BINARY=x' setup </dev/null\n"));
}

TEST(ReproduceScriptTest, CmdScriptQuotesForTheCommandLineAndDoublesPercentSigns) {
    const std::vector<platform::ProcessCommand> runs = {
        {"C:/t/vell.exe", {"setup", "two words", "say \"hi\"\\", "50%"}, {{"HOME", "C:\\T\\.tmpAbc"}}},
    };
    EXPECT_EQ(cmd_reproduce_script("golden_setup", "C:\\work dir", runs),
              "@echo off\r\n"
              "rem The tool runs of golden_setup, in the order the suite ran them: the same program, arguments and\r\n"
              "rem sandbox variables, standard input at its end, the suite's working directory.\r\n"
              "setlocal\r\n"
              "cd /d \"C:\\work dir\" || exit /b 1\r\n"
              "set \"HOME=C:\\T\\.tmpAbc\"\r\n"
              "\"C:/t/vell.exe\" setup \"two words\" \"say \\\"hi\\\"\\\\\" \"50%%\" <NUL\r\n");
}

}  // namespace
}  // namespace golden
