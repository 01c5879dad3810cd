/*
 * Checks the exact text unified_diff and write_unified_diff produce, from hunk layout and escaping
 * to the bounds for large inputs. Small inputs run through one parameterised test that compares
 * the whole diff with a literal. Where the output is large, or more than one answer is right, the
 * tests check selected parts, lengths or properties instead. The helpers build numbered texts,
 * change one line of them, and rebuild one side from a finished diff.
 */
#include "harness/unified_diff.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace golden {
namespace {

// Each line ends in a line feed, the last one too, so no case built from this gets the "No
// newline" marker by accident.
std::string numbered_lines(int count, std::string_view prefix = "l") {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += std::string(prefix) + std::to_string(i) + "\n";
    }
    return text;
}

// The line feeds on both sides of the searched text make it match a whole line: "l1" does not hit
// "l10". The line must therefore be present and cannot be the first of the text.
std::string replaced(std::string text, std::string_view line, std::string_view by) {
    const std::size_t at = text.find("\n" + std::string(line) + "\n");
    return text.replace(at + 1, line.size(), by);
}

std::string diff(std::string_view old_text, std::string_view new_text) {
    return unified_diff(old_text, new_text, "expected", "actual");
}

TEST(UnifiedDiffTest, EqualTextsHaveNoDiff) {
    EXPECT_EQ(diff("", ""), "");
    EXPECT_EQ(diff("a\nb", "a\nb"), "");
}

// The expected texts below are what the common diff tools print for the same inputs.
struct Case {
    // The label becomes the test's name through the generator at the end of the instantiation, so
    // it has to be unique and made of letters, digits or underscores.
    const char* label;
    std::string old_text;
    std::string new_text;
    std::string expected;
};

class UnifiedDiffLayout : public ::testing::TestWithParam<Case> {};

TEST_P(UnifiedDiffLayout, MatchesTheUsualLayout) {
    EXPECT_EQ(diff(GetParam().old_text, GetParam().new_text), GetParam().expected);
}

// Twenty lines leave room for full trailing context after the latest change used below: l11 needs
// lines up to l14.
const std::string kTwenty = numbered_lines(20);

// The header numbers follow from three lines of context: a change at l5 starts its hunk at 5 - 3 =
// 2 and spans 3 + 1 + 3 = 7 lines. Changes at l3 and l10 keep six lines between them, exactly two
// contexts, so they share a hunk. With l3 and l11 there are seven, so l7 drops out and the second
// hunk starts at l8. A side of one line shows its number without a count, as in "-1".
INSTANTIATE_TEST_SUITE_P(
    Cases, UnifiedDiffLayout,
    ::testing::Values(
        Case{"ThreeLinesOfContext", numbered_lines(10), replaced(numbered_lines(10), "l5", "L5"),
             "--- expected\n+++ actual\n@@ -2,7 +2,7 @@\n l2\n l3\n l4\n-l5\n+L5\n l6\n l7\n l8\n"},
        Case{"SixKeptLinesJoinOneHunk", kTwenty, replaced(replaced(kTwenty, "l3", "X3"), "l10", "X10"),
             "--- expected\n+++ actual\n@@ -1,13 +1,13 @@\n l1\n l2\n-l3\n+X3\n l4\n l5\n l6\n l7\n l8\n l9\n"
             "-l10\n+X10\n l11\n l12\n l13\n"},
        Case{"SevenKeptLinesSplitTheHunks", kTwenty, replaced(replaced(kTwenty, "l3", "X3"), "l11", "X11"),
             "--- expected\n+++ actual\n@@ -1,6 +1,6 @@\n l1\n l2\n-l3\n+X3\n l4\n l5\n l6\n"
             "@@ -8,7 +8,7 @@\n l8\n l9\n l10\n-l11\n+X11\n l12\n l13\n l14\n"},
        Case{"EmptyOldSide", "", "a\nb\n", "--- expected\n+++ actual\n@@ -0,0 +1,2 @@\n+a\n+b\n"},
        Case{"EmptyNewSide", "a\n", "", "--- expected\n+++ actual\n@@ -1 +0,0 @@\n-a\n"},
        Case{"InsertionAfterTheLastLine", "a\nb\n", "a\nb\nc\n",
             "--- expected\n+++ actual\n@@ -1,2 +1,3 @@\n a\n b\n+c\n"},
        Case{"MissingFinalLineFeedOnTheOldSide", "a\nb", "a\nb\n",
             "--- expected\n+++ actual\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
        Case{"MissingFinalLineFeedOnTheNewSide", "x\n", "y",
             "--- expected\n+++ actual\n@@ -1 +1 @@\n-x\n+y\n\\ No newline at end of file\n"},
        Case{"MissingFinalLineFeedOnBothSidesInContext", "a\nb", "A\nb",
             "--- expected\n+++ actual\n@@ -1,2 +1,2 @@\n-a\n+A\n b\n\\ No newline at end of file\n"},
        Case{"CarriageReturnsShown", "ID STATUS\n", "ID STATUS\r\n",
             "--- expected\n+++ actual\n@@ -1 +1 @@\n-ID STATUS\n+ID STATUS\\r\n"},
        Case{"RemovalsBeforeInsertionsWithinAChange", "k\na\nb\nk\n", "k\nc\nd\nk\n",
             "--- expected\n+++ actual\n@@ -1,4 +1,4 @@\n k\n-a\n-b\n+c\n+d\n k\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(UnifiedDiffTest, NonPrintableBytesAreEscapedAndTextKept) {
    // The NUL is added as a string of its own, because a literal converted from a character
    // pointer would end there. The two bytes after "cut" begin a three-byte sequence that never
    // completes, so each is escaped singly, while the complete sequences for the accented letter
    // and the check mark stay.
    const std::string actual = "tab\there \\ esc\x1b nul" + std::string(1, '\0') +
                               " del\x7f c1\xC2\x85 bad\xFF\xFE cut\xE2\x82 caf\xC3\xA9 \xE2\x9C\x93\n";
    EXPECT_EQ(diff("plain\n", actual),
              "--- expected\n+++ actual\n@@ -1 +1 @@\n-plain\n"
              "+tab\\there \\\\ esc\\x1b nul\\x00 del\\x7f c1\\u{85} bad\\xff\\xfe cut\\xe2\\x82 caf\xC3\xA9 "
              "\xE2\x9C\x93\n");
}

// A backslash in a name is a Windows path's separator, shown as it is.
TEST(UnifiedDiffTest, NamesAreEscapedLikeLinesButForBackslashes) {
    // The line feed at the end of the name has to come out as "\x0a", or it would break the header
    // line in two.
    EXPECT_EQ(unified_diff("a\n", "b\n", "C:\\dir\\golden\n", "actual\xFF"),
              "--- C:\\dir\\golden\\x0a\n+++ actual\\xff\n@@ -1 +1 @@\n-a\n+b\n");
    EXPECT_EQ(escape_name_for_display("C:\\w\t\xC3\xA9\x7F"), "C:\\w\\t\xC3\xA9\\x7f");
}

// The lines of one side as a hunk body tells them: context and its own marked lines.
std::string side_of(std::string_view diff_text, char mark) {
    std::string side;
    // Starting at the first hunk header skips the two name lines, which would otherwise count as
    // marked lines. Later "@@" lines and the "No newline" marker match neither test in the loop.
    // The result equals a whole side only when the hunks leave no line out.
    std::size_t at = diff_text.find("@@");
    while (at < diff_text.size()) {
        const std::size_t end = diff_text.find('\n', at);
        const std::string_view line = diff_text.substr(at, end - at);
        if (line[0] == ' ' || line[0] == mark) {
            side.append(line.substr(1)).append("\n");
        }
        at = end + 1;
    }
    return side;
}

TEST(UnifiedDiffTest, FindsAShortestScript) {
    // The longest common subsequence of these seven and six lines has four lines, so the shortest
    // script has 7 + 6 - 2 * 4 = 5 changes. Several scripts reach that length, so the test counts
    // changes and rebuilds both sides rather than fixing one text.
    const std::string old_text = "A\nB\nC\nA\nB\nB\nA\n";
    const std::string new_text = "C\nB\nA\nB\nA\nC\n";
    const std::string text = diff(old_text, new_text);
    ASSERT_EQ(text.substr(0, text.find("@@")), "--- expected\n+++ actual\n");
    std::size_t changes = 0;
    // The step to the next line relies on the diff ending in a line feed; the last step then lands
    // on the text's size and ends the loop.
    for (std::size_t at = text.find("@@"); at < text.size(); at = text.find('\n', at) + 1) {
        changes += text[at] == '-' || text[at] == '+' ? 1 : 0;
    }
    EXPECT_EQ(changes, 5u) << text;
    EXPECT_EQ(side_of(text, '-'), old_text);
    EXPECT_EQ(side_of(text, '+'), new_text);
}

// Past the bound on differing lines the changed middle is one block; the common ends still count
// as context.
TEST(UnifiedDiffTest, ManyChangesBecomeOneBlock) {
    // 3000 old and 3000 new lines differ, well past the bound of a thousand. Each side has 3002
    // lines with the common first and last, which gives the counts in the hunk header.
    const std::string old_text = "same\n" + numbered_lines(3000, "a") + "end\n";
    const std::string new_text = "same\n" + numbered_lines(3000, "b") + "end\n";
    const std::string text = diff(old_text, new_text);
    EXPECT_EQ(text.substr(0, text.find('\n', text.find("@@")) + 1),
              "--- expected\n+++ actual\n@@ -1,3002 +1,3002 @@\n");
    EXPECT_NE(text.find("\n same\n-a1\n-a2\n"), std::string::npos);
    EXPECT_NE(text.find("\n-a3000\n+b1\n"), std::string::npos);
    // The last 12 characters are "+b3000\n" with 7 and " end\n" with 5.
    EXPECT_EQ(text.substr(text.size() - 12), "+b3000\n end\n");
}

TEST(UnifiedDiffTest, HugeInputsBecomeOneBlockOfEverything) {
    // Every line here is empty, so 1.2 million lines pass the line limit at one byte each.
    const std::string old_text(1'200'000, '\n');
    const std::string new_text = "x\n";
    const std::string text = diff(old_text, new_text);
    EXPECT_EQ(text.substr(0, 46), "--- expected\n+++ actual\n@@ -1,1200000 +1 @@\n-\n");
    // The three header lines take 13 + 11 + 20 = 44 characters, each removed empty line takes 2
    // ("-" and its line feed), and "+x\n" takes 3.
    EXPECT_EQ(text.size(), 44 + 2 * 1'200'000 + 3);
    EXPECT_EQ(text.substr(text.size() - 5), "-\n+x\n");
}

// Written as it is made, a diff comes in pieces that make up the whole; a failed write ends the
// writing with its error.
TEST(UnifiedDiffTest, WrittenInPiecesAsMadeAndAFailedWriteEndsIt) {
    std::string new_text;
    std::string expected = "--- a\n+++ b\n@@ -0,0 +1,40000 @@\n";
    for (int line = 0; line < 40'000; ++line) {
        new_text += "l\t\n";
        // Each line grows to five bytes once marked and escaped, about 200,000 in all, enough that
        // the diff should not arrive in one piece.
        expected += "+l\\t\n";
    }
    std::string written;
    std::size_t writes = 0;
    ASSERT_TRUE(write_unified_diff("", new_text, "a", "b", [&](std::string_view piece) {
        ++writes;
        written += piece;
        return platform::Status{};
    }));
    EXPECT_EQ(written, expected);
    // Only more than one write is required; the size of the pieces is left open.
    EXPECT_GT(writes, 1u);

    writes = 0;
    const platform::Status status = write_unified_diff("", new_text, "a", "b", [&writes](std::string_view) {
        ++writes;
        return platform::Status(platform::IoError::from_kind(platform::ErrorKind::BrokenPipe));
    });
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind(), platform::ErrorKind::BrokenPipe);
    // The same input needed several writes above, so a count of one shows that nothing was tried
    // after the failure.
    EXPECT_EQ(writes, 1u);
}

}  // namespace
}  // namespace golden
