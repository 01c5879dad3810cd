/*
 * Compares the generated sh and cmd.exe scripts with expected text; no shell is started here. The
 * first sh test takes its runs from kRuns, while the other two tests build their own around one
 * quoting problem or one platform's paths. The sh expectations print the whole script when they
 * fail.
 */
#include "harness/kept_homes.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace golden {
namespace {

// Two runs as the suite records them: the sandbox variables, a program, and words that a shell
// would split or expand, one of them not text; the first with a check of each kind after it.
const std::vector<ReplayRun> kRuns = {
    {{"/t/vell", {"setup", "testid"}, {{"HOME", "/tmp/.tmpAbc"}, {"LIVE", "/t/vell live"}}},
     {{.kind = ReplayCheck::Kind::exit_code, .run = 1, .file = "/g/setup.exitcode"},
      {.kind = ReplayCheck::Kind::standard_output, .run = 1, .file = "/g/it's.stdout"},
      {.kind = ReplayCheck::Kind::standard_error_marker, .run = 1, .text = "READY:'$x'"},
      {.kind = ReplayCheck::Kind::path_exists, .run = 1, .file = "/tmp/.tmpAbc/ready", .text = "h.exists()"},
      {.kind = ReplayCheck::Kind::condition, .run = 1, .text = "1 == 1"}}},
    {{"bash", {"-c", "echo 'hi' | /t/vell deliver 50%"}, {{"HOME", "/tmp/.tmp\xff"}}}},
};

// Only the head and the tail of the script are pinned. What stands between them, where show and
// the check functions called below have to be defined, is not compared.
TEST(ReproduceScriptTest, PosixShellScriptRepeatsEachRunByItsBytesAndThenItsChecks) {
    const std::string script = posix_reproduce_script("golden_deliver", "/work/it's here", kRuns);
    // A single quote cannot stand inside single quotes, so it's becomes 'it'\''s': close, escaped
    // quote, reopen. Each `|| exit` ends the script before a tool runs in the wrong directory or
    // without a place for its streams.
    EXPECT_TRUE(script.starts_with(
        "#!/bin/sh\n"
        "# The tool runs of golden_deliver, in the order the suite ran them: the same program, arguments and\n"
        "# sandbox variables, standard input at its end, the suite's working directory;\n"
        "# after each, the checks the case made on it. Exits with 1 when one fails.\n"
        "cd -- '/work/it'\\''s here' || exit\n"
        "streams=$(mktemp -d) || exit\n"))
        << script;
    // Plain words stay bare and words with spaces or quotes are quoted. The byte 0xff is not text,
    // so printf makes it from octal 377 (3*64 + 7*8 + 7 = 255). The status is saved right after
    // the run, since the show call would overwrite $?. The first run has five checks, but the
    // summary counts 4: the condition is only named as not repeated. The second run has none, so
    // the summary follows its show.
    EXPECT_TRUE(script.ends_with(
        "HOME=/tmp/.tmpAbc LIVE='/t/vell live' /t/vell setup testid </dev/null >\"$streams/1.out\" "
        "2>\"$streams/1.err\"\n"
        "status1=$?\n"
        "show 1\n"
        "check_exit 1 \"$status1\" /g/setup.exitcode\n"
        "check_stdout 1 '/g/it'\\''s.stdout'\n"
        "check_stderr 1 'READY:'\\''$x'\\'''\n"
        "check_exists 1 /tmp/.tmpAbc/ready 'h.exists()'\n"
        "not_repeated 1 '1 == 1'\n"
        "HOME=/tmp/.tmp\"$(printf '\\377')\" bash -c 'echo '\\''hi'\\'' | /t/vell deliver 50%' </dev/null "
        ">\"$streams/2.out\" 2>\"$streams/2.err\"\n"
        "status2=$?\n"
        "show 2\n"
        "if [ \"$failed\" -gt 0 ]; then\n"
        "    printf '%s fails: %s of 4 checks.\\n' golden_deliver \"$failed\" >&2\n"
        "    exit 1\n"
        "fi\n"
        "printf '%s passes: 4 checks.\\n' golden_deliver >&2\n"))
        << script;
}

// A program named like an assignment still runs as the program.
TEST(ReproduceScriptTest, PosixProgramHoldingAnEqualsSignIsQuoted) {
    // In sh, a leading word of the form NAME=value sets a variable. Left bare, VELL_BINARY=x would
    // join HOME as an assignment and setup would run as the program.
    const std::vector<ReplayRun> runs = {{{"VELL_BINARY=x", {"setup"}, {{"HOME", "/h"}}}}};
    const std::string script = posix_reproduce_script("golden_setup", "/w", runs);
    // The leading newline ties the match to the start of a line, so nothing can precede the HOME
    // assignment.
    EXPECT_NE(script.find("\nHOME=/h 'VELL_BINARY=x' setup </dev/null >"), std::string::npos) << script;
}

// Every value as cmd.exe reads it back: a quote in a value or an argument opens no second command,
// a percent sign or an exclamation mark expands nothing; the file is read as UTF-8, with the code
// page given back at the end, and no line relies on `||`.
TEST(ReproduceScriptTest, CmdScriptKeepsEveryValueInertAndRepeatsTheChecks) {
    // The arguments cover a space, a trailing backslash, a percent sign and an unpaired quote
    // before an ampersand; the HOME value adds a caret, exclamation marks and a non-ASCII letter.
    const std::vector<ReplayRun> runs = {
        {{"C:/t/vell.exe",
          {"setup", "two words", "say \"hi\"\\", "50%", "a\"&b"},
          {{"HOME", "C:\\T\\Jos\xc3\xa9 & \"q\" 100%OS% ^!x!"}}},
         {{.kind = ReplayCheck::Kind::exit_code, .run = 1, .file = "C:\\g\\setup.exitcode"},
          {.kind = ReplayCheck::Kind::standard_output, .run = 1, .file = "C:\\g\\a&b%.stdout"},
          {.kind = ReplayCheck::Kind::standard_error_marker, .run = 1, .text = "SAY \"hi\"&\"x\" 5%"},
          {.kind = ReplayCheck::Kind::path_exists, .run = 1, .file = "C:\\T\\ready", .text = "h.join(\"r\").exists()"},
          {.kind = ReplayCheck::Kind::condition, .run = 1, .text = "a < b"}}},
    };
    // The whole script is compared. failed starts at 1 so that a jump to :end before the first run
    // exits with 1; it becomes 0 once the directory is entered. The HOME value is unquoted, so its
    // special characters take carets. In "a\"^&b" cmd.exe sees the escaped quote as closing the
    // string, which puts the ampersand outside and makes its caret necessary. The backslash ending
    // the third argument is doubled so it cannot escape the closing quote. In the find marker,
    // quotes are doubled instead. Percent signs are doubled throughout.
    EXPECT_EQ(
        cmd_reproduce_script("golden_setup", "C:\\work & dir", runs),
        "@echo off\r\n"
        "rem The tool runs of golden_setup, in the order the suite ran them: the same program, arguments and\r\n"
        "rem sandbox variables, standard input at its end, the suite's working directory;\r\n"
        "rem after each, the checks the case made on it. Exits with 1 when one fails.\r\n"
        "setlocal EnableExtensions DisableDelayedExpansion\r\n"
        "set \"failed=1\"\r\n"
        "set \"codepage=\"\r\n"
        "set \"tries=0\"\r\n"
        ":streams\r\n"
        "set /a tries+=1\r\n"
        "set \"streams=%TEMP%\\reproduce-%RANDOM%-%RANDOM%\"\r\n"
        "mkdir \"%streams%\" 2>NUL\r\n"
        "if not errorlevel 1 goto made\r\n"
        "if %tries% lss 20 goto streams\r\n"
        ">&2 echo could not make a folder for the streams of the runs& set \"streams=\" & goto end\r\n"
        ":made\r\n"
        "chcp >\"%streams%\\codepage\"\r\n"
        "for /f \"usebackq tokens=2 delims=:.\" %%p in (\"%streams%\\codepage\") do set \"codepage=%%p\"\r\n"
        "chcp 65001 >NUL\r\n"
        "if not exist \"C:\\work & dir\\\" (>&2 echo the suite's working directory C:\\work ^& dir is gone.& "
        "goto end)\r\n"
        "cd /d \"C:\\work & dir\"\r\n"
        "set \"failed=0\"\r\n"
        "set HOME=C:\\T\\Jos\xc3\xa9 ^& ^\"q^\" 100%%OS%% ^^!x!\r\n"
        "\"C:/t/vell.exe\" setup \"two words\" \"say \\\"hi\\\"\\\\\" \"50%%\" \"a\\\"^&b\" <NUL "
        ">\"%streams%\\1.out\" 2>\"%streams%\\1.err\"\r\n"
        "set \"status1=%errorlevel%\"\r\n"
        "type \"%streams%\\1.out\"\r\n"
        "type \"%streams%\\1.err\" >&2\r\n"
        "set \"ok=\"\r\n"
        "for /f \"usebackq tokens=1\" %%c in (\"C:\\g\\setup.exitcode\") do if \"%%c\"==\"%status1%\" set "
        "\"ok=1\"\r\n"
        "if not defined ok (>&2 echo run 1: the tool exited with %status1%, which C:\\g\\setup.exitcode does "
        "not hold.& set /a failed+=1 >NUL)\r\n"
        "fc /b \"C:\\g\\a&b%%.stdout\" \"%streams%\\1.out\" >NUL 2>NUL\r\n"
        "if errorlevel 1 (>&2 echo run 1: standard output differs from C:\\g\\a^&b%%.stdout.& set /a "
        "failed+=1 >NUL)\r\n"
        "find \"SAY \"\"hi\"\"&\"\"x\"\" 5%%\" \"%streams%\\1.err\" >NUL 2>NUL\r\n"
        "if errorlevel 1 (>&2 echo run 1: standard error lacks ^\"SAY ^\"hi^\"^&^\"x^\" 5%%^\".& set /a failed+=1 "
        ">NUL)\r\n"
        "if not exist \"C:\\T\\ready\" (>&2 echo run 1: `h.join^(^\"r^\"^).exists^(^)` does not hold: "
        "C:\\T\\ready does not exist.& set /a failed+=1 >NUL)\r\n"
        ">&2 echo run 1: `a ^< b` is not checked here.\r\n"
        ":end\r\n"
        "if defined streams rd /s /q \"%streams%\"\r\n"
        "if defined codepage chcp %codepage% >NUL\r\n"
        "if %failed% GTR 0 (>&2 echo golden_setup fails: %failed% of 4 checks.& exit /b 1)\r\n"
        ">&2 echo golden_setup passes: 4 checks.\r\n"
        "exit /b 0\r\n");
}

}  // namespace
}  // namespace golden
