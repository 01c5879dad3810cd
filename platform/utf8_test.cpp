#include "platform/utf8.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

constexpr std::string_view kFffd = "\xEF\xBF\xBD";

std::string r(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += kFffd;
    }
    return out;
}

struct LossyCase {
    std::string_view input;
    std::string expected;
};

struct SequenceCase {
    std::string_view bytes;
    std::size_t at;
    Utf8Sequence expected;
};

TEST(Utf8Test, DecodesOneSequenceOrSkipsItsMaximalInvalidSubpart) {
    constexpr char32_t kInvalid = 0xFFFD;
    const SequenceCase table[] = {
        {"A", 0, {U'A', 1, true}},
        {std::string_view("\0", 1), 0, {0, 1, true}},
        {"\x7F", 0, {0x7F, 1, true}},
        {"\xC2\x80", 0, {0x80, 2, true}},  // smallest two-byte value
        {"\xDF\xBF", 0, {0x7FF, 2, true}},
        {"\xE0\xA0\x80", 0, {0x800, 3, true}},         // smallest three-byte value
        {"\xED\x9F\xBF", 0, {0xD7FF, 3, true}},        // just below the surrogates
        {"\xEE\x80\x80", 0, {0xE000, 3, true}},        // just above them
        {"\xEF\xBF\xBD", 0, {0xFFFD, 3, true}},        // a real replacement character
        {"\xF0\x90\x80\x80", 0, {0x10000, 4, true}},   // smallest four-byte value
        {"\xF4\x8F\xBF\xBF", 0, {0x10FFFF, 4, true}},  // largest scalar value
        {"ab\xC3\xA9", 2, {0xE9, 2, true}},            // read from the middle
        {"\x80", 0, {kInvalid, 1, false}},             // lone continuation byte
        {"\xC0\x80", 0, {kInvalid, 1, false}},         // lead that is never valid (overlong)
        {"\xC1\xBF", 0, {kInvalid, 1, false}},
        {"\xF5\x80\x80\x80", 0, {kInvalid, 1, false}},  // above U+10FFFF by its lead
        {"\xFF", 0, {kInvalid, 1, false}},
        {"\xE0\x9F\xBF", 0, {kInvalid, 1, false}},      // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", 0, {kInvalid, 1, false}},  // overlong four-byte form
        {"\xED\xA0\x80", 0, {kInvalid, 1, false}},      // surrogate U+D800
        {"\xF4\x90\x80\x80", 0, {kInvalid, 1, false}},  // U+110000
        {"\xE2\x82", 0, {kInvalid, 2, false}},          // cut short by the end
        {"\xF0\x9F\x98", 0, {kInvalid, 3, false}},
        {"\xE2\x82"
         "A",
         0,
         {kInvalid, 2, false}},  // cut short by a byte that cannot continue it
        {"\xF0\x9F\x41\x80", 0, {kInvalid, 2, false}},
        {"\xC3\xC3\xA9", 0, {kInvalid, 1, false}},
    };
    for (const SequenceCase& c : table) {
        const Utf8Sequence read = decode_utf8_sequence(c.bytes, c.at);
        const std::string shown = testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(read.code_point, c.expected.code_point) << shown;
        EXPECT_EQ(read.length, c.expected.length) << shown;
        EXPECT_EQ(read.valid, c.expected.valid) << shown;
    }
}

TEST(Utf8Test, ValidTextIsAcceptedAndKeptUnchanged) {
    const std::string_view valid[] = {
        "",
        "plain ascii",
        "caf\xC3\xA9",
        "\xE2\x82\xAC",
        "\xF0\x9F\x98\x80",
        "\xED\x9F\xBF" /* U+D7FF */,
        "\xEE\x80\x80" /* U+E000 */,
        "\xF4\x8F\xBF\xBF" /* U+10FFFF */,
        std::string_view("nul\0inside", 10),
    };
    for (std::string_view text : valid) {
        EXPECT_TRUE(is_valid_utf8(text)) << text;
        EXPECT_EQ(decode_utf8_lossy(text), text);
    }
}

TEST(Utf8Test, EachMaximalInvalidSubpartBecomesOneReplacement) {
    const LossyCase table[] = {
        {"\x80", r(1)},              // lone continuation byte
        {"\xC0\xAF", r(2)},          // overlong lead, never valid
        {"\xE0\x80\xAF", r(3)},      // overlong three-byte form
        {"\xED\xA0\x80", r(3)},      // surrogate U+D800
        {"\xF4\x90\x80\x80", r(4)},  // above U+10FFFF
        {"\xF5\x80", r(2)},          // lead that is never valid
        {"\xF0\x80\x80", r(3)},      // F0 80 is no valid prefix
        {"\xE2\x82"
         "A",
         r(1) + "A"},            // truncated sequence, then ASCII
        {"\xF0\x9F\x98", r(1)},  // truncated at end of input
        {"a\xF0\x9F\x98\x80\xFF"
         "b",
         "a\xF0\x9F\x98\x80" + r(1) + "b"},
        {"\xE2\x82\xE2\x82\xAC", r(1) + "\xE2\x82\xAC"},
        {"\xC3", r(1)},
    };
    for (const LossyCase& c : table) {
        EXPECT_FALSE(is_valid_utf8(c.input)) << testing::PrintToString(std::string(c.input));
        EXPECT_EQ(decode_utf8_lossy(c.input), c.expected) << testing::PrintToString(std::string(c.input));
    }
}

// Output too large to copy goes out in pieces: long well-formed runs as they stand, short pieces
// gathered, and the pieces together are the lossy text.
TEST(Utf8Test, LossyTextIsWrittenInPiecesThatMakeItUp) {
    const std::string long_run(200 * 1024, 'a');
    std::string mixed;
    for (int index = 0; index < 30000; ++index) {
        mixed += "x\xFF";
    }
    const struct {
        const char* what;
        std::string input;
        std::string expected;
        std::size_t pieces;
    } cases[] = {
        {"empty", "", "", 0},
        {"short valid text", "ok\n", "ok\n", 1},
        {"a long run alone", long_run, long_run, 1},
        {"a long run after an invalid byte", "\xFF" + long_run, r(1) + long_run, 2},
        {"invalid bytes gathered", mixed,
         [] {
             std::string text;
             for (int index = 0; index < 30000; ++index) {
                 text += "x" + r(1);
             }
             return text;
         }(),
         2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> pieces;
        const Status written = write_utf8_lossy(c.input, [&pieces](std::string_view piece) {
            pieces.emplace_back(piece);
            return Status{};
        });
        EXPECT_TRUE(written.ok()) << c.what;
        std::string joined;
        for (const std::string& piece : pieces) {
            joined += piece;
        }
        EXPECT_EQ(joined, c.expected) << c.what;
        EXPECT_EQ(pieces.size(), c.pieces) << c.what;
    }
}

TEST(Utf8Test, LossyWritingStopsAtTheFirstFailedWrite) {
    int calls = 0;
    const Status written = write_utf8_lossy(std::string(200 * 1024, 'a') + "\xFF" + std::string(200 * 1024, 'b'),
                                            [&calls](std::string_view) -> Status {
                                                ++calls;
                                                return IoError::with_text(ErrorKind::Other, "disk full");
                                            });
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(calls, 1);
}

// However a text is cut into pieces, the regrouped pieces decoded one by one are the whole text
// decoded: no sequence is split between two, and one cut short or invalid stays so.
TEST(Utf8Regrouper, PiecesDecodedOneByOneAreTheWholeTextDecoded) {
    const struct {
        std::string_view bytes;
        std::string_view decoded;
    } cases[] = {
        {"a\xC3\xA9"
         "b \xE2\x82\xAC \xF0\x9F\x98\x80!",
         "a\xC3\xA9"
         "b \xE2\x82\xAC \xF0\x9F\x98\x80!"},
        {"bad \xE2\x82 cut", "bad \xEF\xBF\xBD cut"},
        {"\xFF\xFE\xC3", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xE0\x80\xBFx", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},
        {"\x80\x80\xC3\xA9\xF4\x90", "\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"end \xF0\x9F\x98", "end \xEF\xBF\xBD"},
        {"\xF0\x9F\x98\xF0\x9F\x98\x80", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        for (std::size_t first = 0; first <= c.bytes.size(); ++first) {
            for (std::size_t second = first; second <= c.bytes.size(); ++second) {
                Utf8Regrouper regrouper;
                std::string decoded;
                bool whole_sequences = true;
                const auto decode = [&](std::string_view piece) {
                    whole_sequences =
                        whole_sequences && (decode_utf8_lossy(piece).size() == piece.size() || !is_valid_utf8(c.bytes));
                    decoded += decode_utf8_lossy(piece);
                    return Status{};
                };
                for (const std::string_view piece :
                     {c.bytes.substr(0, first), c.bytes.substr(first, second - first), c.bytes.substr(second)}) {
                    ASSERT_TRUE(regrouper.feed(piece, decode));
                }
                ASSERT_TRUE(regrouper.finish(decode));
                EXPECT_EQ(decoded, c.decoded) << c.bytes << " cut at " << first << " and " << second;
                EXPECT_TRUE(whole_sequences) << c.bytes << " cut at " << first << " and " << second;
            }
        }
    }
}

// A long piece goes on in place, less what the next piece may complete; a failed write comes back
// as the regrouper's own result.
TEST(Utf8Regrouper, PassesLongPiecesOnAndCarriesAFailedWriteUp) {
    Utf8Regrouper regrouper;
    std::vector<std::string> handed;
    const auto keep = [&handed](std::string_view piece) {
        handed.emplace_back(piece);
        return Status{};
    };
    const std::string long_piece = std::string(100'000, 'x') + "\xE2\x82";
    ASSERT_TRUE(regrouper.feed(long_piece, keep));
    ASSERT_TRUE(regrouper.feed("\xAC and more", keep));
    ASSERT_TRUE(regrouper.finish(keep));
    EXPECT_EQ(handed, (std::vector<std::string>{std::string(100'000, 'x'), "\xE2\x82\xAC", " and more"}));

    Utf8Regrouper failing;
    const auto refuse = [](std::string_view) -> Status { return IoError::from_kind(ErrorKind::BrokenPipe); };
    ASSERT_TRUE(failing.feed("\xC3", refuse));
    const Status status = failing.feed("\xA9 text", refuse);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind(), ErrorKind::BrokenPipe);
}

}  // namespace
}  // namespace golden::platform
