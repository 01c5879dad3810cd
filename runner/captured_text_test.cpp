#include "runner/captured_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runner/captured_text_testing.h"

namespace golden {
namespace {

using testing_support::PiecesSource;

std::vector<std::string> pieces_written(const CapturedText& text, std::size_t offset, std::size_t size) {
    std::vector<std::string> pieces;
    EXPECT_TRUE(text.write(offset, size, [&pieces](std::string_view piece) {
        pieces.emplace_back(piece);
        return platform::Status{};
    }));
    return pieces;
}

// Bytes written next to each other join; a text that writes itself stays a piece of its own, and
// any range of the whole is written from the pieces it covers, in order.
TEST(CapturedText, WritesItsPiecesInOrderAndAnyRangeOfThem) {
    CapturedText text;
    text.append(std::string_view("ab"));
    text.append(std::string_view("c"));
    text.append(std::make_shared<const PiecesSource>(std::vector<std::string>{"def", "gh"}));
    text.append(std::string_view("ij"));
    EXPECT_EQ(text.size(), 10u);
    EXPECT_EQ(text.text(), "abcdefghij");
    EXPECT_EQ(pieces_written(text, 0, 10), (std::vector<std::string>{"abc", "def", "gh", "ij"}));
    EXPECT_EQ(pieces_written(text, 2, 5), (std::vector<std::string>{"c", "def", "g"}));
    EXPECT_EQ(pieces_written(text, 4, 1), (std::vector<std::string>{"e"}));
    EXPECT_EQ(text.text(7, 100), "hij");
    EXPECT_EQ(text.text(10, 5), "");
    EXPECT_EQ(text.text(40, 5), "");
    EXPECT_TRUE(CapturedText().empty());
    EXPECT_EQ(CapturedText("xyz").text(1, 1), "y");
}

// A range inside a long text that writes itself stops it once the range is written, and the start
// of a message stops once it has enough bytes and a whole first line.
TEST(CapturedText, RangesAndStartsStopALongSourceEarly) {
    std::vector<std::string> pieces{"first line", " still\nsecond\n"};
    pieces.resize(1000, "more\n");
    const auto source = std::make_shared<const PiecesSource>(pieces);
    CapturedText text;
    text.append(std::string_view("head "));
    text.append(source);

    EXPECT_EQ(text.text(5, 12), "first line s");
    EXPECT_EQ(source->asked(), 2u);
    EXPECT_EQ(text.text_start(5, text.size() - 5, 4), "first line still\nsecond\n");
    EXPECT_EQ(source->asked(), 4u);
    EXPECT_EQ(text.text_start(0, 9, 100), "head firs");
}

// A write that fails ends the writing: its error comes back, and no later piece is asked for.
TEST(CapturedText, AFailedWriteEndsTheWritingWithItsError) {
    const auto source = std::make_shared<const PiecesSource>(std::vector<std::string>{"one", "two", "three"});
    CapturedText text;
    text.append(std::string_view("start "));
    text.append(source);
    text.append(std::string_view(" end"));
    std::string written;
    const platform::Status status = text.write([&written](std::string_view piece) -> platform::Status {
        if (piece == "two") {
            return platform::IoError::from_kind(platform::ErrorKind::BrokenPipe);
        }
        written += piece;
        return {};
    });
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind(), platform::ErrorKind::BrokenPipe);
    EXPECT_EQ(written, "start one");
    EXPECT_EQ(source->asked(), 2u);
}

}  // namespace
}  // namespace golden
