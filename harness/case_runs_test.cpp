/*
 * Pins down what a failure hint is made of: how a stream is shortened and shown, how a run's
 * command line is quoted for pasting, and which case name the accept command carries. The first
 * three tests call the helpers directly; the last runs a wrapped case body with hints on and reads
 * what it printed from a capture buffer. It sets the variables the harness reads itself, so that
 * the caller's environment does not decide the result.
 */
#include "harness/case_runs.h"

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "runner/capture.h"
#include "runner/failure_report.h"
#include "harness/suite_checks.h"

namespace golden {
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
    // The é takes bytes 2047 and 2048, counted from 0, so a cut at 2048 would split it. The cut
    // moves back to 2047, and both bytes count as left out: 2 + 10000 = 10002.
    EXPECT_EQ(excerpt.head, std::string(kStreamExcerptBytes - 1, 'a'));
    EXPECT_EQ(excerpt.tail, end);
    EXPECT_EQ(excerpt.left_out, 2 + middle.size());
    EXPECT_EQ(stream_display(excerpt), "    | " + excerpt.head + "\n    ... 10002 bytes left out ...\n    | " +
                                           std::string(kStreamExcerptBytes - 1, 'z') + "\n");
}

TEST(PasteableCommandTest, VariablesThenProgramAndArgumentsEachQuotedAsNeeded) {
    const platform::ProcessCommand command{
        "bash", {"-c", "echo 'hi' | /t/vell deliver"}, {{"HOME", "/h x"}, {"VELL", "/t/\xff"}}, std::nullopt};
    // A quote inside a single-quoted word closes the quotes, is escaped and opens them again; the
    // byte 0xff is written as an escape, which needs the $'...' form.
    EXPECT_EQ(pasteable_command(command), R"(HOME='/h x' VELL=$'/t/\xff' bash -c 'echo '\''hi'\'' | /t/vell deliver')");
}

// The accept command comes from the name the case runs under, whatever key its golden files have.
TEST(CaseRunsTest, AcceptCommandNamesTheRunningCaseNotItsKey) {
    const testing_support::ScopedVariable diff("GOLDEN_DIFF", "1");
    const testing_support::ScopedVariable update("GOLDEN_UPDATE", "0");
    const testing_support::ScopedVariable tool("VELL_BINARY", "/t/vell");
    TestEntry entry;
    entry.name = "golden_stop_twice_renamed";
    entry.body = []() -> std::optional<std::string> {
        check_exit(ToolRun{3, "", "", false, 0}, "stop_twice");
        return std::nullopt;
    };
    const auto captured = std::make_shared<CaptureBuffer>();
    set_capture_target(captured);
    EXPECT_THROW(with_run_records({std::move(entry)}).front().body(), CaseFailure);
    // EXPECT_THROW goes on after a mismatch, so the capture is taken down whatever the body did.
    set_capture_target(nullptr);
    const std::string output = captured->contents();
    EXPECT_NE(output.find("VELL_BINARY"), std::string::npos) << output;
    EXPECT_NE(output.find(" --exact golden_stop_twice_renamed --show-output"), std::string::npos) << output;
    // The space after the name matters: without it the search would also find
    // golden_stop_twice_renamed.
    EXPECT_EQ(output.find("--exact golden_stop_twice "), std::string::npos) << output;
}

}  // namespace
}  // namespace golden
