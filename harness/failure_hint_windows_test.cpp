#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "harness/cmd_testing.windows.h"
#include "harness/failure_hint.h"
#include "harness/shell_word.h"
#include "platform/temp_dir.h"
#include "platform/windows_api.windows.h"

namespace golden {
namespace {

// kCmdHostileText with letters beyond ASCII (a line at the prompt is UTF-16, whatever the code
// page), but for %OS%: the text at the prompt is escaped to be read as Windows' cmd.exe reads it,
// which expands %NAME% before it takes away the carets; Wine's cmd takes them away first, and
// expands %OS% then. A variable that is not set is left as it is by both.
const std::string kPastedText = "C:\\Jos\xc3\xa9 \xc3\x91 & \"q\" & 50% %GOLDEN_NOT_SET% !OS! a^b (c)|d";

// Runs a line as cmd.exe runs what is pasted at its prompt.
testing_support::RawRun pasted(const std::string& line) {
    platform::Result<platform::TempDir> scratch = platform::TempDir::create();
    EXPECT_TRUE(scratch.ok());
    return testing_support::run_raw_command_line("cmd.exe /d /c " + line, scratch.value().path());
}

// The accept command, pasted into cmd.exe, runs the program with the variables as the run had them.
TEST(CmdCommandLineTest, AcceptCommandGivesTheProgramEveryValueAsItIs) {
    ::SetEnvironmentVariableW(L"ECHO_TOOL_SHOW", L"VELL_BINARY;GOLDEN_PROJECT_ROOT;GOLDEN_UPDATE");
    const AcceptInvocation invocation{
        kPastedText, "C:\\r %GOLDEN_NOT_SET%", testing_support::echo_tool_path(), {"golden_setup", "golden_deliver"}};
    const testing_support::RawRun run = pasted(cmd_accept_command(invocation));
    ::SetEnvironmentVariableW(L"ECHO_TOOL_SHOW", nullptr);
    EXPECT_EQ(run.standard_output, "[--exact]\n[golden_setup]\n[golden_deliver]\n[--show-output]\nVELL_BINARY=[" +
                                       kPastedText +
                                       "]\nGOLDEN_PROJECT_ROOT=[C:\\r %GOLDEN_NOT_SET%]\nGOLDEN_UPDATE=[1]\n");
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(run.exit_code, 0u);
}

// A run's line, as the hint shows it, runs the program with its arguments and variables as the
// suite gave them, and ends with its exit status; the variables hold for that run alone.
TEST(CmdCommandLineTest, RunLineGivesTheProgramItsArgumentsAndVariables) {
    const testing_support::RawRun run =
        pasted(pasteable_command({testing_support::echo_tool_path(),
                                  {"two words", kPastedText, "say \"hi\"\\", ""},
                                  {{"ECHO_TOOL_SHOW", "V;W"}, {"V", kPastedText}, {"ECHO_TOOL_EXIT", "7"}}}) +
               " & echo after [%V%]");
    EXPECT_EQ(run.standard_output, "[two words]\n[" + kPastedText + "]\n[say \"hi\"\\]\n[]\nV=[" + kPastedText +
                                       "]\nW unset\nafter [%V%]\r\n");
    EXPECT_EQ(run.exit_code, 7u);
}

// A run out of time names its command as Windows gives it to the program.
TEST(CmdCommandLineTest, MessageShowsTheCommandInTheWindowsForm) {
    EXPECT_EQ(command_words({"C:/t x/vell.exe", {"deliver", "two words", "say \"hi\""}, {{"HOME", "C:\\h"}}}),
              R"("C:/t x/vell.exe" deliver "two words" "say \"hi\"")");
}

}  // namespace
}  // namespace golden
