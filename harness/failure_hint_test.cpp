#include "harness/failure_hint.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "harness/project_paths.h"
#include "harness/shell_word.h"
#include "runner/capture.h"
#include "runner/env_testing.h"

namespace golden {

// The harness's units name paths under the tool project's root; these tests need none of them.
std::filesystem::path built_in_project_root() { return "/projects/tool"; }

namespace {

TEST(StreamExcerptTest, ShortStreamIsKeptWholeAndShownLineByLine) {
    const StreamExcerpt excerpt = stream_excerpt("one\n\ttwo\xff");
    EXPECT_EQ(excerpt.left_out, 0u);
    EXPECT_EQ(stream_display(excerpt), "    | one\n    | \\ttwo\\xff\n    \\ No newline at end of file\n");
    EXPECT_EQ(stream_display(stream_excerpt("")), "");
}

// The first and last 2 KiB, cut where no UTF-8 sequence is split, and how much lies between.
TEST(StreamExcerptTest, LongStreamKeepsItsStartAndEndAndSaysWhatWasLeftOut) {
    const std::string start = std::string(kStreamExcerptBytes - 1, 'a') + "\xc3\xa9";  // é across the cut
    const std::string middle(10'000, 'm');
    const std::string end = std::string(kStreamExcerptBytes - 1, 'z') + "\n";
    const StreamExcerpt excerpt = stream_excerpt(start + middle + end);
    EXPECT_EQ(excerpt.head, std::string(kStreamExcerptBytes - 1, 'a'));
    EXPECT_EQ(excerpt.tail, end);
    EXPECT_EQ(excerpt.left_out, 2 + middle.size());
    EXPECT_EQ(stream_display(excerpt), "    | " + excerpt.head + "\n    ... 10002 bytes left out ...\n    | " +
                                           std::string(kStreamExcerptBytes - 1, 'z') + "\n");
}

// The POSIX form of a run's line (pasteable_command on POSIX).
TEST(PasteableCommandTest, VariablesThenProgramAndArgumentsEachQuotedAsNeeded) {
    const platform::ProcessCommand command{
        "bash", {"-c", "echo 'hi' | /t/vell deliver"}, {{"HOME", "/h x"}, {"VELL", "/t/\xff"}}, std::nullopt};
    EXPECT_EQ(command_line(command, shell_word_of_bytes),
              R"(HOME='/h x' VELL=$'/t/\xff' bash -c 'echo '\''hi'\'' | /t/vell deliver')");
}

// The cmd.exe form of a run's line (pasteable_command on Windows): the variables for that run, in a
// cmd.exe of its own, then the program and its arguments as the program's runtime reads them back,
// everything that cmd.exe reads into escaped once for each cmd.exe.
TEST(PasteableCommandTest, CmdLineSetsTheVariablesInACmdOfItsOwn) {
    EXPECT_EQ(cmd_command_line({{"HOME", "C:\\T\\J\xc3\xb3 & (x)"}, {"LIVE", "C:/t/vell.exe live"}}, "C:/t/vell.exe",
                               {"setup", "two words", "a\"&b", "50%"}),
              R"(cmd /d /v:off /c set HOME=C:\T\Jó ^^^& ^^^(x^^^)^&^& set LIVE=C:/t/vell.exe live^&^& )"
              R"(^"C:/t/vell.exe^" setup ^^^"two words^^^" ^^^"a\^^^"^^^&b^^^" ^^^"50^^^%^^^")");
}

struct AcceptForms {
    std::string label;
    AcceptInvocation invocation;
    std::string posix;
    std::string cmd;
    std::string powershell;
};

// The accept command in each shell's form, byte for byte: the case named as it runs, the tool
// override kept, every word as that shell reads it back.
TEST(AcceptCommandTest, EachShellGetsALineItRunsAsIs) {
    const AcceptForms forms[] = {
        {"Plain",
         {std::nullopt, std::nullopt, "/b/golden_vell", {"golden_stop_twice"}},
         "GOLDEN_UPDATE=1 /b/golden_vell --exact golden_stop_twice --show-output",
         R"(cmd /d /v:off /c set GOLDEN_UPDATE=1^&^& ^"/b/golden_vell^" --exact golden_stop_twice --show-output)",
         "& { $update = $env:GOLDEN_UPDATE; $env:GOLDEN_UPDATE = '1'; try { & '/b/golden_vell' --exact "
         "golden_stop_twice --show-output } finally { $env:GOLDEN_UPDATE = $update } }"},
        {"OverrideWithBlanksAndQuotes",
         {"C:\\Tool's dir\\vell.exe", std::nullopt, "C:\\b x\\golden_vell.exe", {"golden_setup"}},
         R"(VELL_BINARY='C:\Tool'\''s dir\vell.exe' GOLDEN_UPDATE=1 'C:\b x\golden_vell.exe' --exact golden_setup --show-output)",
         R"(cmd /d /v:off /c set VELL_BINARY=C:\Tool's dir\vell.exe^&^& set GOLDEN_UPDATE=1^&^& ^"C:\b x\golden_vell.exe^" --exact golden_setup --show-output)",
         "& { $tool = $env:VELL_BINARY; $update = $env:GOLDEN_UPDATE; $env:VELL_BINARY = 'C:\\Tool''s dir\\vell.exe'; "
         "$env:GOLDEN_UPDATE = '1'; try { & 'C:\\b x\\golden_vell.exe' --exact golden_setup --show-output } finally "
         "{ $env:VELL_BINARY = $tool; $env:GOLDEN_UPDATE = $update } }"},
        // Several cases in one run: each selected by its exact name.
        {"SeveralCases",
         {std::nullopt, std::nullopt, "/b/golden_vell", {"golden_setup", "golden_stop_all"}},
         "GOLDEN_UPDATE=1 /b/golden_vell --exact golden_setup golden_stop_all --show-output",
         R"(cmd /d /v:off /c set GOLDEN_UPDATE=1^&^& ^"/b/golden_vell^" --exact golden_setup golden_stop_all --show-output)",
         "& { $update = $env:GOLDEN_UPDATE; $env:GOLDEN_UPDATE = '1'; try { & '/b/golden_vell' --exact "
         "golden_setup golden_stop_all --show-output } finally { $env:GOLDEN_UPDATE = $update } }"},
        // The root goes with the run, so that the command updates the golden files of the root tested.
        {"OverrideAndProjectRoot",
         {"/t/vell", "/p/it's root", "/b/golden_vell", {"golden_setup"}},
         R"(VELL_BINARY=/t/vell GOLDEN_PROJECT_ROOT='/p/it'\''s root' GOLDEN_UPDATE=1 /b/golden_vell --exact golden_setup --show-output)",
         R"(cmd /d /v:off /c set VELL_BINARY=/t/vell^&^& set GOLDEN_PROJECT_ROOT=/p/it's root^&^& set GOLDEN_UPDATE=1^&^& ^"/b/golden_vell^" --exact golden_setup --show-output)",
         "& { $tool = $env:VELL_BINARY; $root = $env:GOLDEN_PROJECT_ROOT; $update = $env:GOLDEN_UPDATE; "
         "$env:VELL_BINARY = '/t/vell'; $env:GOLDEN_PROJECT_ROOT = '/p/it''s root'; $env:GOLDEN_UPDATE = '1'; try { "
         "& '/b/golden_vell' --exact golden_setup --show-output } finally { $env:VELL_BINARY = $tool; "
         "$env:GOLDEN_PROJECT_ROOT = $root; $env:GOLDEN_UPDATE = $update } }"},
    };
    for (const AcceptForms& form : forms) {
        EXPECT_EQ(posix_accept_command(form.invocation), form.posix) << form.label;
        EXPECT_EQ(cmd_accept_command(form.invocation), form.cmd) << form.label;
        EXPECT_EQ(powershell_accept_command(form.invocation), form.powershell) << form.label;
    }
}

// What cmd.exe or PowerShell would read into a value, were it not escaped: cmd.exe's quotes, &,
// %NAME%, ^ and parentheses; PowerShell's typographic quotes. Several cases go in one command.
TEST(AcceptCommandTest, ValuesThatShellsReadIntoAreEscapedForEach) {
    const AcceptInvocation invocation{"C:\\a & \"b\" %OS% ^!x! (c)",
                                      "C:\\p\xe2\x80\x98q\xe2\x80\x9b'r",
                                      "C:\\b & 100%OS%\\golden_vell.exe",
                                      {"golden_setup", "golden_deliver"}};
    EXPECT_EQ(cmd_accept_command(invocation),
              "cmd /d /v:off /c set VELL_BINARY=C:\\a ^^^& ^^^\"b^^^\" ^^^%OS^^^% ^^^^!x! ^^^(c^^^)^&^& "
              "set GOLDEN_PROJECT_ROOT=C:\\p\xe2\x80\x98q\xe2\x80\x9b'r^&^& set GOLDEN_UPDATE=1^&^& "
              "^\"C:\\b ^& 100^\"^^^%^\"OS^\"^^^%^\"\\golden_vell.exe^\" --exact golden_setup golden_deliver "
              "--show-output");
    EXPECT_EQ(powershell_accept_command(invocation),
              "& { $tool = $env:VELL_BINARY; $root = $env:GOLDEN_PROJECT_ROOT; $update = $env:GOLDEN_UPDATE; "
              "$env:VELL_BINARY = 'C:\\a & \"b\" %OS% ^!x! (c)'; "
              "$env:GOLDEN_PROJECT_ROOT = 'C:\\p\xe2\x80\x98\xe2\x80\x98q\xe2\x80\x9b\xe2\x80\x9b''r'; "
              "$env:GOLDEN_UPDATE = '1'; try { & 'C:\\b & 100%OS%\\golden_vell.exe' --exact golden_setup "
              "golden_deliver --show-output } finally { $env:VELL_BINARY = $tool; $env:GOLDEN_PROJECT_ROOT = $root; "
              "$env:GOLDEN_UPDATE = $update } }");
}

// A path that is not text goes into the POSIX line as the very bytes it is, never as U+FFFD.
TEST(AcceptCommandTest, PathThatIsNotTextIsQuotedByItsBytes) {
    const AcceptInvocation invocation{"/t/\xff'vell", "/r/\xfd", "/b/\xfe/golden_vell", {"golden_setup"}};
    EXPECT_EQ(
        posix_accept_command(invocation),
        R"(VELL_BINARY=$'/t/\xff\'vell' GOLDEN_PROJECT_ROOT=$'/r/\xfd' GOLDEN_UPDATE=1 $'/b/\xfe/golden_vell' --exact golden_setup --show-output)");
}

TEST(ShellWordTest, BytesThatAreNotTextTakeTheDollarQuoteForm) {
    const std::pair<std::string, std::string> words[] = {
        {"/plain/path", "/plain/path"},
        {"two words", "'two words'"},
        {"", "''"},
        {"a\xff", R"($'a\xff')"},
        {"\xc3\xa9\\\xff", "$'\xc3\xa9\\\\\\xff'"},
    };
    for (const auto& [bytes, word] : words) {
        EXPECT_EQ(shell_word_of_bytes(bytes), word) << word;
    }
}

// Any POSIX sh, dash too, reads these back: $'...' is bash's alone.
TEST(ShellWordTest, PosixShWordsSpellBytesThatAreNotTextWithPrintf) {
    const std::pair<std::string, std::string> words[] = {
        {"/plain/path", "/plain/path"},
        {"it's", R"('it'\''s')"},
        {"\xff", R"w("$(printf '\377')")w"},
        {"a b\xfe'c\x80", R"w('a b'"$(printf '\376')"''\''c'"$(printf '\200')")w"},
    };
    for (const auto& [bytes, word] : words) {
        EXPECT_EQ(posix_sh_word_of_bytes(bytes), word) << word;
    }
}

// As a command's first word, only a start that the shell reads as an assignment is quoted.
TEST(ShellWordTest, CommandWordQuotesOnlyAStartThatReadsAsAnAssignment) {
    const std::pair<std::string, std::string> words[] = {
        {"/t/vell", "/t/vell"},     {"X=Y", "'X=Y'"},
        {"_a1=", "'_a1='"},         {R"w(X="$(printf 'ÿ')")w", R"w('X='"$(printf 'ÿ')")w"},
        {"$'X=\xff'", "$'X=\xff'"}, {"/a=b/vell", "/a=b/vell"},
        {"1X=Y", "1X=Y"},           {"'two words'", "'two words'"},
    };
    for (const auto& [word, command] : words) {
        EXPECT_EQ(command_word(word), command) << word;
    }
}

// The program word of a run is never taken for an assignment: pasted, the line runs that program.
TEST(PasteableCommandTest, ProgramHoldingAnEqualsSignIsQuoted) {
    const platform::ProcessCommand command{"VELL=x", {"setup"}, {{"HOME", "/h"}}, std::nullopt};
    EXPECT_EQ(command_line(command, shell_word_of_bytes), "HOME=/h 'VELL=x' setup");
}

// A diff that shows a long golden file is cut to its start and end at line ends, as a stream is;
// one from a short golden file is whole, however long the output.
TEST(OutputMismatchTest, DiffOfALongGoldenFileIsCutToItsStartAndEnd) {
    std::string golden;
    for (int line = 0; line < 5000; ++line) {
        golden += "golden line " + std::to_string(line) + "\n";
    }
    const std::string diff = output_mismatch(golden, "actual\n", "list_empty.stdout");
    EXPECT_TRUE(diff.starts_with("--- list_empty.stdout\n+++ actual\n@@ -1,5000 +1 @@\n-golden line 0\n")) << diff;
    EXPECT_TRUE(diff.ends_with("-golden line 4999\n+actual\n")) << diff;
    EXPECT_LE(diff.size(), 2 * kStreamExcerptBytes + 40);
    EXPECT_NE(diff.find("\n... "), std::string::npos);
    EXPECT_NE(diff.find(" bytes left out ...\n-golden line "), std::string::npos);

    const std::string whole = output_mismatch("golden\n", golden, "list_empty.stdout");
    EXPECT_GT(whole.size(), golden.size());
}

// The cut of a long diff, byte for byte: the start ends at the last line feed within it, and the end
// starts after a line feed, or inside a long last line at the start of a UTF-8 sequence.
TEST(OutputMismatchTest, CutOfALongDiffKeepsWholeLinesOrWholeSequences) {
    EXPECT_EQ(output_mismatch(std::string(5000, 'g'), "a\n", "g"),
              "--- g\n+++ actual\n@@ -1 +1 @@\n... 5002 bytes left out ...\n\\ No newline at end of file\n+a\n");

    std::string golden;
    for (int line = 0; line < 2100; ++line) {
        golden += "x\n";
    }
    std::string long_line;
    for (int character = 0; character < 3000; ++character) {
        long_line += "\xC3\xA9";
    }
    std::string kept_end;
    for (int character = 0; character < 1024; ++character) {
        kept_end += "\xC3\xA9";
    }
    EXPECT_EQ(output_mismatch(golden, golden + long_line + "\n", "g"),
              "--- g\n+++ actual\n@@ -2098,3 +2098,4 @@\n x\n x\n x\n... 3953 bytes left out ...\n" + kept_end + "\n");
}

struct LineEndings {
    std::string label;
    std::string golden;
    std::string actual;
    std::string said;
};

TEST(OutputMismatchTest, LineEndingsAloneAreSaidInThoseWords) {
    const LineEndings cases[] = {
        {"OutputHasCrlf", "a\nb\n", "a\r\nb\r\n", "the output ends its lines with CRLF, the golden file with LF"},
        {"GoldenHasCrlf", "a\r\nb", "a\nb", "the golden file ends its lines with CRLF, the output with LF"},
        {"BothMixed", "a\r\nb\n", "a\nb\r\n", "both hold CRLF line endings, in different lines"},
    };
    for (const LineEndings& endings : cases) {
        EXPECT_EQ(output_mismatch(endings.golden, endings.actual, "g/x.stdout"),
                  "standard output differs from g/x.stdout only in line endings: " + endings.said + ".\n")
            << endings.label;
    }
}

TEST(OutputMismatchTest, AnyOtherDifferenceIsTheDiff) {
    EXPECT_EQ(output_mismatch("a\r\nb\n", "a\r\nc\n", "g/x.stdout"),
              "--- g/x.stdout\n+++ actual\n@@ -1,2 +1,2 @@\n a\\r\n-b\n+c\n");
    // A lone carriage return is no line ending.
    EXPECT_EQ(output_mismatch("a\n", "a\r", "g").substr(0, 4), "--- ");
}

// The mismatch lines come back to lead the failure's annotation: whole when short, else their
// first 4096 bytes cut at a line end and how many bytes follow.
TEST(CheckHintTest, ReturnsTheMismatchLinesBounded) {
    const SuiteSettings settings = read_suite_settings(testing_support::env_of({}));
    FailedCheck exit_check{.kind = CheckKind::exit_code, .run_number = 1, .key = "setup"};
    exit_check.golden_path = "/g/setup.exitcode";
    exit_check.expected_exit_code = 0;
    exit_check.ending.exit_code = 3;
    exit_check.actual = std::make_shared<const std::string>("3\n");
    FailedCheck output_check{.kind = CheckKind::standard_output, .run_number = 1, .key = "list_empty"};
    output_check.golden_path = "/g/list_empty.stdout";
    output_check.expected_output = std::make_shared<const std::string>("");
    std::string rows;
    for (int row = 0; row < 1000; ++row) {
        rows += "row " + std::to_string(1000 + row) + "\n";
    }
    output_check.actual = std::make_shared<const std::string>(rows);
    const std::vector<RecordedRun> runs{{{"/t/vell", {"list"}, {}, std::nullopt}, 3, {}, {}}};

    const auto captured = std::make_shared<CaptureBuffer>();
    set_capture_target(captured);
    const std::string short_lead = print_check_hint("golden_setup", runs, {exit_check}, settings);
    const std::string long_lead = print_check_hint("golden_list_empty", runs, {exit_check, output_check}, settings);
    set_capture_target(nullptr);

#ifdef _WIN32
    const std::string exit_line = "\\g\\setup.exitcode holds exit code 0; the tool exited with 3.\n";
    const std::string diff_start = "--- \\g\\list_empty.stdout\n+++ actual\n@@ -0,0 +1,1000 @@\n";
#else
    const std::string exit_line = "/g/setup.exitcode holds exit code 0; the tool exited with 3.\n";
    const std::string diff_start = "--- /g/list_empty.stdout\n+++ actual\n@@ -0,0 +1,1000 @@\n";
#endif
    EXPECT_EQ(short_lead, exit_line);
    ASSERT_TRUE(long_lead.starts_with(exit_line + diff_start + "+row 1000\n")) << long_lead.substr(0, 200);
    // Each added line is 10 bytes: as many as fit in 4096 after the lines before them.
    const std::size_t kept_rows = (4096 - exit_line.size() - diff_start.size()) / 10;
    const std::size_t left_out = 10 * (1000 - kept_rows);
    EXPECT_TRUE(long_lead.ends_with("+row " + std::to_string(1000 + kept_rows - 1) + "\n... " +
                                    std::to_string(left_out) + " bytes left out ...\n"))
        << long_lead.substr(long_lead.size() - 100);
    EXPECT_NE(captured->contents().find("+row 1999\n"), std::string::npos) << "the hint itself keeps the whole diff";
}

}  // namespace
}  // namespace golden
