#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

constexpr std::string_view fffd = "\xEF\xBF\xBD";

std::string r(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += fffd;
    return out;
}

struct LossyCase {
    std::string_view input;
    std::string expected;
};

TEST(Utf8Test, ValidTextIsAcceptedAndKeptUnchanged) {
    const std::string_view valid[] = {
        "", "plain ascii", "caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\xED\x9F\xBF" /* U+D7FF */, "\xEE\x80\x80" /* U+E000 */, "\xF4\x8F\xBF\xBF" /* U+10FFFF */,
        std::string_view("nul\0inside", 10),
    };
    for (std::string_view text : valid) {
        EXPECT_TRUE(is_valid_utf8(text)) << text;
        EXPECT_EQ(decode_utf8_lossy(text), text);
    }
}

TEST(Utf8Test, EachMaximalInvalidSubpartBecomesOneReplacement) {
    const LossyCase table[] = {
        {"\x80", r(1)},                              // lone continuation byte
        {"\xC0\xAF", r(2)},                          // overlong lead, never valid
        {"\xE0\x80\xAF", r(3)},                      // overlong three-byte form
        {"\xED\xA0\x80", r(3)},                      // surrogate U+D800
        {"\xF4\x90\x80\x80", r(4)},                  // above U+10FFFF
        {"\xF5\x80", r(2)},                          // lead that is never valid
        {"\xF0\x80\x80", r(3)},                      // F0 80 is no valid prefix
        {"\xE2\x82" "A", r(1) + "A"},                // truncated sequence, then ASCII
        {"\xF0\x9F\x98", r(1)},                      // truncated at end of input
        {"a\xF0\x9F\x98\x80\xFF" "b", "a\xF0\x9F\x98\x80" + r(1) + "b"},
        {"\xE2\x82\xE2\x82\xAC", r(1) + "\xE2\x82\xAC"},
        {"\xC3", r(1)},
    };
    for (const LossyCase& c : table) {
        EXPECT_FALSE(is_valid_utf8(c.input)) << testing::PrintToString(std::string(c.input));
        EXPECT_EQ(decode_utf8_lossy(c.input), c.expected)
            << testing::PrintToString(std::string(c.input));
    }
}

}  // namespace
}  // namespace golden::platform
