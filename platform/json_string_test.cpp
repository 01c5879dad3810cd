/*
 * Checks JSON escaping in its whole-string and its sliced form, which must give the same bytes.
 * Inputs cover each class of escape, invalid UTF-8, and texts longer than one slice. The sliced
 * form must also stop when its writer fails.
 */
#include "platform/json_string.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/io_error.h"

namespace golden::platform {
namespace {

TEST(JsonEscape, EscapesQuoteBackslashAndEveryControlByte) {
    // The row of control bytes passes its length, 5, because a view made from the bare literal
    // would end at the leading zero byte.
    const struct {
        std::string_view text;
        std::string_view escaped;
    } cases[] = {
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {std::string_view("\0\x01\x1b\x1f\x7f", 5), "\\u0000\\u0001\\u001b\\u001f\\u007f"},
        {"a/b ~", "a/b ~"},
        {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_escape(c.text), c.escaped) << c.text;
    }
}

TEST(JsonEscape, InvalidUtf8BecomesReplacementCharacters) {
    // The literals are split because a "b" right after \xFF would be read as another hex digit.
    EXPECT_EQ(json_escape("a\xFF"
                          "b\xC3"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    // These three bytes encode a surrogate, which UTF-8 forbids, and each one becomes its own
    // replacement character.
    EXPECT_EQ(json_escape("\xED\xA0\x80\"\n"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\\\"\\n");
}

// Runs of valid text far longer than one slice, escapes inside them and invalid bytes between
// them: together the slices are exactly what json_escape gives for the whole.
TEST(JsonEscape, WrittenSlicesMakeUpTheEscapedText) {
    std::string text;
    for (int index = 0; index < 50'000; ++index) {
        text += "a\"\n";
    }
    text += "\xFF\xE2\x82";
    for (int index = 0; index < 40'000; ++index) {
        text += "b\t";
    }
    std::vector<std::string> slices;
    const Status written = write_json_escaped(text, [&slices](std::string_view slice) {
        // The slice must be copied: it views a buffer that is refilled for the next one.
        slices.emplace_back(slice);
        return Status{};
    });
    ASSERT_TRUE(written.ok());
    std::string joined;
    for (const std::string& slice : slices) {
        joined += slice;
    }
    // About 230,000 bytes cut at 64 KiB before escaping need at least four slices.
    EXPECT_GT(slices.size(), 3u);
    EXPECT_EQ(joined, json_escape(text));
}

TEST(JsonEscape, WritingStopsAtTheFirstFailedWrite) {
    int calls = 0;
    // 200 KiB would take four slices, so a single call shows that the failure ended the loop.
    const Status written = write_json_escaped(std::string(200 * 1024, 'a'), [&calls](std::string_view) -> Status {
        ++calls;
        return IoError::with_text(ErrorKind::Other, "disk full");
    });
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace golden::platform
