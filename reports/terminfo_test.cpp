/*
 * Builds small compiled terminal descriptions in memory and checks how they are parsed, expanded,
 * searched for and turned into colour output. compile_description is the common source: its bytes
 * go straight to the parser, or through install into a temporary directory tree for the search
 * tests. Terminals write into a local string, so the exact escape bytes can be compared. The
 * search tests replace the real environment with a table of variables, and a distinct colour count
 * in each installed file reveals which one was loaded.
 */
#include "reports/terminfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/path_list.h"
#include "platform/temp_dir.h"
#include "reports/report_test_support.h"

namespace golden {
namespace {

using testing_support::SharedStringStream;

// Octal, as is customary for this format. Stored low byte first, 0432 (0x011a) becomes the bytes
// 1a 01 and 01036 (0x021e) becomes 1e 02.
constexpr int kLegacyMagic = 0432;
constexpr int kExtendedNumberMagic = 01036;

// A field left empty is written as -1 in its table, the format's mark for an absent capability.
struct FixtureCapabilities {
    std::optional<int> colors;
    std::optional<std::string> setaf;
    std::optional<std::string> setab;
    std::optional<std::string> sgr0;
};

// Writes the low byte first. A value of -1 gives ff in each byte at either width, so absent
// entries need no special case, while higher bytes that do not fit are dropped.
void append_little_endian(std::string& out, std::int64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// A compiled description holding only the capabilities the reports read. The names section has an
// odd length on purpose, so the padding byte before the numbers is exercised.
std::string compile_description(int magic, const FixtureCapabilities& caps) {
    const std::string names = "fixture|test terminal";  // 21 bytes + NUL = 22, plus 1 boolean = odd
    // The magic number changes the width of the numbers section alone; header fields and string
    // offsets stay at two bytes in both formats.
    const int number_width = magic == kExtendedNumberMagic ? 4 : 2;
    // Capabilities are identified by position. The colour count is number 13, so 14 entries are
    // the fewest that can hold it.
    std::vector<std::int64_t> numbers(14, -1);
    if (caps.colors) {
        numbers[13] = *caps.colors;
    }
    // The highest string index used is 360, for setab, hence 361 entries.
    std::vector<std::int64_t> offsets(361, -1);
    std::string table;
    auto add = [&](std::size_t index, const std::optional<std::string>& text) {
        if (!text) {
            return;
        }
        // The offset is taken before the text is appended, so it points at the first character.
        // With the ANSI strings, sgr0 starts at 0 and takes 5 bytes with its NUL, setaf starts at
        // 5 and takes 10, setab starts at 15, and the table ends at 25.
        offsets[index] = static_cast<std::int64_t>(table.size());
        table += *text;
        table.push_back('\0');
    };
    add(39, caps.sgr0);
    add(359, caps.setaf);
    add(360, caps.setab);

    std::string out;
    // The header is six two-byte fields, 12 bytes in all, in the order the parser expects. The
    // names size includes the terminating NUL, and the table size lands in bytes 10 and 11, where
    // the malformed-bytes test reads it back.
    for (std::int64_t field :
         {std::int64_t{magic}, std::int64_t(names.size() + 1), std::int64_t{1}, std::int64_t(numbers.size()),
          std::int64_t(offsets.size()), std::int64_t(table.size())}) {
        append_little_endian(out, field, 2);
    }
    out += names;
    out.push_back('\0');
    out.push_back('\1');  // one boolean
    // Numbers must start at an even position. Here 12 + 22 + 1 = 35, so one byte is added and they
    // start at 36.
    if (out.size() % 2 != 0) {
        out.push_back('\0');
    }
    for (auto number : numbers) {
        append_little_endian(out, number, number_width);
    }
    for (auto offset : offsets) {
        append_little_endian(out, offset, 2);
    }
    out += table;
    return out;
}

FixtureCapabilities ansi_capabilities() { return {8, "\x1b[3%p1%dm", "\x1b[4%p1%dm", "\x1b[0m"}; }

TEST(TerminalDescriptionParsing, ReadsBothNumberFormats) {
    auto caps = ansi_capabilities();
    auto legacy = parse_terminal_description(compile_description(kLegacyMagic, caps));
    ASSERT_TRUE(legacy.has_value());
    EXPECT_EQ(legacy->names, (std::vector<std::string>{"fixture", "test terminal"}));
    EXPECT_EQ(legacy->colors, 8);
    EXPECT_EQ(legacy->set_foreground, "\x1b[3%p1%dm");
    EXPECT_EQ(legacy->set_background, "\x1b[4%p1%dm");
    EXPECT_EQ(legacy->reset_attributes, "\x1b[0m");

    caps.colors = 0x1000000;  // does not fit 16 bits
    auto extended = parse_terminal_description(compile_description(kExtendedNumberMagic, caps));
    ASSERT_TRUE(extended.has_value());
    EXPECT_EQ(extended->colors, 0x1000000);
    EXPECT_EQ(extended->set_foreground, "\x1b[3%p1%dm");
}

// With no capabilities the string table is empty and the file ends after the offsets, which must
// still count as well formed.
TEST(TerminalDescriptionParsing, AbsentCapabilitiesStayAbsent) {
    auto parsed = parse_terminal_description(compile_description(kLegacyMagic, {}));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_FALSE(parsed->colors);
    EXPECT_FALSE(parsed->set_foreground);
    EXPECT_FALSE(parsed->reset_attributes);
}

TEST(TerminalDescriptionParsing, RejectsMalformedBytes) {
    auto good = compile_description(kLegacyMagic, ansi_capabilities());
    EXPECT_FALSE(parse_terminal_description(""));
    // The legacy magic number alone, with the rest of the header cut off.
    EXPECT_FALSE(parse_terminal_description("\x1a\x01"));
    std::string wrong_magic = good;
    wrong_magic[0] = 0x1b;
    EXPECT_FALSE(parse_terminal_description(wrong_magic));
    // The cuts leave just the header, stop inside the numbers section (bytes 36 to 63), and drop
    // the NUL that ends the last string.
    for (std::size_t cut : {std::size_t{12}, std::size_t{40}, good.size() - 1}) {
        EXPECT_FALSE(parse_terminal_description(good.substr(0, cut))) << "cut at " << cut;
    }
    std::string offset_outside_table = good;
    // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended before the
    // two halves are combined.
    std::size_t table_size = static_cast<unsigned char>(good[10]) | (static_cast<unsigned char>(good[11]) << 8);
    // Counts back from the end, past the table and the 361 two-byte offsets: 811 - 25 - 722 = 64.
    std::size_t offsets_start = good.size() - table_size - 361 * 2;
    // Points setaf (index 359) at 25, the table's size and so the first position outside it. The
    // size fits in one byte, which is why the high byte can be zero.
    offset_outside_table[offsets_start + 359 * 2] = static_cast<char>(table_size);
    offset_outside_table[offsets_start + 359 * 2 + 1] = 0;
    EXPECT_FALSE(parse_terminal_description(offset_outside_table));
}

struct ExpansionCase {
    std::string capability;
    std::vector<int> parameters;
    std::string expected;
};

TEST(ParameterExpansion, InterpretsEveryOperation) {
    // Three ranges in one string: below 8 prints 3n, below 16 prints 9 and n - 8, the rest use the
    // 256-colour form. For 12 the first test fails, the second holds, and 12 - 8 = 4 gives 94.
    const std::string xterm_setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    // Beyond plain arithmetic, the cases fix the edge behaviour: dividing by zero gives 0, popping
    // an empty stack gives 0, and %c writes a zero as \200 because a NUL would end a C string. The
    // colon in %:-4d marks the minus as a flag, not a subtraction. In the nested conditionals, a
    // false outer test must skip the inner %e and %; to reach its own else, giving "c" for {0, 1}.
    const std::vector<ExpansionCase> cases = {
        {"\x1b[3%p1%dm", {2}, "\x1b[32m"},
        {xterm_setaf, {1}, "\x1b[31m"},
        {xterm_setaf, {12}, "\x1b[94m"},
        {xterm_setaf, {200}, "\x1b[38;5;200m"},
        {"%p1%p2%+%d", {2, 3}, "5"},
        {"%p1%p2%-%d", {7, 3}, "4"},
        {"%p1%p2%*%d", {7, 3}, "21"},
        {"%p1%p2%/%d", {7, 2}, "3"},
        {"%p1%p2%m%d", {7, 3}, "1"},
        {"%p1%p2%/%d", {7, 0}, "0"},
        {"%p1%p2%&%d", {6, 3}, "2"},
        {"%p1%p2%|%d", {6, 3}, "7"},
        {"%p1%p2%^%d", {6, 3}, "5"},
        {"%p1%p2%=%d%p1%p1%=%d", {6, 3}, "01"},
        {"%p1%p2%>%d%p1%p2%<%d", {6, 3}, "10"},
        {"%p1%p2%A%d%p1%p3%A%d%p3%p2%O%d%p3%p3%O%d", {6, 3, 0}, "1010"},
        {"%p1%!%d%p2%!%d%p1%~%d", {0, 5}, "10-1"},
        {"%{65}%c%'z'%c", {}, "Az"},
        {"%i%p1%d;%p2%d", {1, 2}, "2;3"},
        {"%p1%02x|%p1%X|%p1%o|%p1%#x", {10}, "0a|A|12|0xa"},
        {"%p1%:-4d|%p1%:+d|%p1% d|%p1%5.3d", {7}, "7   |+7| 7|  007"},
        {"%p1%Pa%p2%PZ%ga%gZ%+%d", {4, 5}, "9"},
        {"%?%p1%t%?%p2%ta%eb%;%ec%;", {1, 0}, "b"},
        {"%?%p1%t%?%p2%ta%eb%;%ec%;", {0, 1}, "c"},
        {"%?%p1%t%?%p2%ta%eb%;%ec%;", {1, 1}, "a"},
        {"%?%p1%{1}%=%ta%e%p1%{2}%=%tb%ec%;", {2}, "b"},
        {"100%%", {}, "100%"},
        {"%d%c", {}, "0\200"},
        {"%p9%d", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "9"},
    };
    for (const auto& [capability, parameters, expected] : cases) {
        EXPECT_EQ(expand_parameters(capability, parameters), expected) << capability;
    }
}

TEST(ParameterExpansion, RejectsMalformedStrings) {
    // Covers strings that stop in the middle of an operation, parameter numbers outside 1 to 9, an
    // empty constant, variable names that are not letters, and unknown operations with and without
    // a width.
    for (std::string capability : {"%", "%p", "%p0", "%pA", "%{12", "%{}", "%'a", "%z", "%P1", "%g", "%5z", "%:-3"}) {
        EXPECT_FALSE(expand_parameters(capability, {1})) << capability;
    }
    // Output size is bounded as well. Seven fields of width 10000 would make 70000 characters and
    // are refused together, while a width of 10001 is refused by itself.
    std::string huge;
    for (int i = 0; i < 7; ++i) {
        huge += "%p1%10000d";
    }
    EXPECT_FALSE(expand_parameters(huge, {1}));
    EXPECT_FALSE(expand_parameters("%p1%10001d", {1}));
}

TEST(ParameterExpansion, PaddingIsRemovedFromWrittenSequences) {
    EXPECT_EQ(strip_padding("\x1b[m\x0f$<2>"), "\x1b[m\x0f");
    // A delay may have a decimal part and the * and / flags, and is removed with all of them.
    EXPECT_EQ(strip_padding("a$<5.5*/>b"), "ab");
    // Text that merely resembles a delay must survive: no number inside the brackets, no opening
    // bracket, no closing bracket.
    EXPECT_EQ(strip_padding("$<x>$5$<3"), "$<x>$5$<3");
}

struct GatingCase {
    const char* what;
    FixtureCapabilities caps;
    TerminalColor color;
    std::string expected;
};

// Colours are numbered from 0, so a count of 3 covers 0 to 2 and Yellow (3) writes nothing, while
// a count of 4 is enough. A missing setab also blocks the foreground, although setab itself is not
// written.
TEST(EscapeSequenceTerminal, SetsForegroundOnlyWhenTheDescriptionCanColour) {
    const std::vector<GatingCase> cases = {
        {"full description", ansi_capabilities(), TerminalColor::Yellow, "\x1b[33m"},
        {"no setab", {8, "\x1b[3%p1%dm", std::nullopt, "\x1b[0m"}, TerminalColor::Red, ""},
        {"no setaf", {8, std::nullopt, "\x1b[4%p1%dm", "\x1b[0m"}, TerminalColor::Red, ""},
        {"no colours", {std::nullopt, "\x1b[3%p1%dm", "\x1b[4%p1%dm", "\x1b[0m"}, TerminalColor::Red, ""},
        {"as many colours as the number", {3, "\x1b[3%p1%dm", "\x1b[4%p1%dm", "\x1b[0m"}, TerminalColor::Yellow, ""},
        {"one colour more", {4, "\x1b[3%p1%dm", "\x1b[4%p1%dm", "\x1b[0m"}, TerminalColor::Yellow, "\x1b[33m"},
        {"padded", {8, "\x1b[3%p1%dm$<5>", "\x1b[4%p1%dm", "\x1b[0m"}, TerminalColor::Green, "\x1b[32m"},
    };
    for (const auto& [what, caps, color, expected] : cases) {
        // Going through the compiled form gives the terminal the absent values as the parser
        // really produces them.
        auto description = parse_terminal_description(compile_description(kLegacyMagic, caps));
        ASSERT_TRUE(description.has_value()) << what;
        std::string written;
        EscapeSequenceTerminal terminal(std::make_unique<SharedStringStream>(written), *description);
        EXPECT_TRUE(terminal.set_foreground(color).ok()) << what;
        EXPECT_EQ(written, expected) << what;
    }
}

TEST(EscapeSequenceTerminal, ResetWritesTheAttributeResetWithoutPadding) {
    std::string written;
    EscapeSequenceTerminal terminal(std::make_unique<SharedStringStream>(written),
                                    {{}, 8, "\x1b[3%p1%dm", "\x1b[4%p1%dm", "\x1b[m\x0f$<2>"});
    ASSERT_TRUE(terminal.reset().ok());
    ASSERT_TRUE(terminal.write("text").ok());
    // The padding is gone but the \x0f before it stays, and ordinary text follows unchanged.
    EXPECT_EQ(written, "\x1b[m\x0ftext");
}

// %z is not an operation. The literal start of the sequence comes before it, so the empty output
// shows that expansion finishes before anything is written and no half sequence reaches the
// stream.
TEST(EscapeSequenceTerminal, UnexpandableForegroundIsAWriteError) {
    std::string written;
    EscapeSequenceTerminal terminal(std::make_unique<SharedStringStream>(written),
                                    {{}, 8, "\x1b[3%p1%zm", "\x1b[4%p1%dm", "\x1b[0m"});
    auto status = terminal.set_foreground(TerminalColor::Red);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind(), platform::ErrorKind::InvalidData);
    EXPECT_EQ(written, "");
}

// A search path laid out in a temporary directory, looked up through a table of variables.
class DescriptionSearch : public ::testing::Test {
protected:
    void SetUp() override {
        auto dir = platform::TempDir::create();
        ASSERT_TRUE(dir.ok());
        temp_.emplace(std::move(dir.value()));
    }

    std::filesystem::path root() const { return temp_->path(); }

    // The caller picks the subdirectory, either the name's first letter or that letter's code in
    // hexadecimal: "g" or "67".
    void install(const std::filesystem::path& directory, const std::string& subdirectory, const std::string& name,
                 int colors) {
        std::filesystem::create_directories(directory / subdirectory);
        auto caps = ansi_capabilities();
        caps.colors = colors;
        // A failed ASSERT_TRUE returns from this helper alone, so the calling test continues and
        // fails at its own checks.
        ASSERT_TRUE(
            platform::write_file(directory / subdirectory / name, compile_description(kLegacyMagic, caps)).ok());
    }

    platform::EnvLookup lookup() const {
        // The table is copied into the function, so later changes to variables_ do not reach it.
        // Tests therefore call lookup() again after each change.
        return [variables = variables_](std::string_view name) -> std::optional<std::string> {
            auto found = variables.find(std::string(name));
            if (found == variables.end()) {
                return std::nullopt;
            }
            return found->second;
        };
    }

    std::map<std::string, std::string> variables_;
    // Empty until SetUp has created the directory, so root() must not be called before then.
    std::optional<platform::TempDir> temp_;
};

// Files are added from the lowest priority to the highest while the earlier ones stay in place, so
// each new result proves that its directory is searched before those already filled.
TEST_F(DescriptionSearch, FollowsTheSearchOrder) {
    const std::string name = "golden-fixture-term";
    variables_["HOME"] = (root() / "home").string();
    // The doubled separator leaves an empty entry between the two directories; the search has to
    // get past it to reach "second".
    variables_["TERMINFO_DIRS"] =
        (root() / "first").string() + std::string(2, platform::kPathListSeparator) + (root() / "second").string();

    install(root() / "second", "g", name, 16);
    EXPECT_EQ(find_terminal_description(name, lookup()), root() / "second" / "g" / name);
    EXPECT_EQ(load_terminal_description(name, lookup())->colors, 16);

    install(root() / "first", "67", name, 15);  // hexadecimal layout
    EXPECT_EQ(find_terminal_description(name, lookup()), root() / "first" / "67" / name);

    install(root() / "home" / ".terminfo", "g", name, 14);
    EXPECT_EQ(load_terminal_description(name, lookup())->colors, 14);

    variables_["TERMINFO"] = (root() / "own").string();
    install(root() / "own", "g", name, 13);
    EXPECT_EQ(load_terminal_description(name, lookup())->colors, 13);
}

TEST_F(DescriptionSearch, SkipsUnreadableDescriptionsAndUnsafeNames) {
    const std::string name = "golden-fixture-term";
    variables_["TERMINFO"] = (root() / "own").string();
    variables_["TERMINFO_DIRS"] = (root() / "later").string();
    std::filesystem::create_directories(root() / "own" / "g");
    // This file sits first on the path and has the right name but does not parse, so loading must
    // move on to the next directory and not give up.
    ASSERT_TRUE(platform::write_file(root() / "own" / "g" / name, "not a description").ok());
    install(root() / "later", "g", name, 9);
    EXPECT_EQ(load_terminal_description(name, lookup())->colors, 9);

    // Gives the last name below something real to hit: joined to own and its first letter ".", it
    // leads back to own/g/secret. The lookup must fail because the name is refused, not because
    // the file is absent.
    install(root() / "own", "g", "secret", 9);
    for (std::string unsafe : {"", ".", "..", "g/secret", "../own/g/secret"}) {
        EXPECT_FALSE(find_terminal_description(unsafe, lookup())) << unsafe;
        EXPECT_FALSE(load_terminal_description(unsafe, lookup())) << unsafe;
    }
}

// Without a description the platform's own terminal takes over: plain output on POSIX, the
// console's attributes on Windows; escape sequences never.
bool writes_escape_sequences(const std::unique_ptr<ColorTerminal>& terminal) {
    // The cast yields null for an empty pointer too, so having no terminal at all counts as
    // writing no escape sequences.
    return dynamic_cast<const EscapeSequenceTerminal*>(terminal.get()) != nullptr;
}

TEST_F(DescriptionSearch, OpenTerminalChoosesDescriptionBuiltinOrPlatform) {
    variables_["TERMINFO"] = root().string();
    install(root(), "g", "golden-fixture-term", 8);

    variables_["TERM"] = "golden-fixture-term";
    std::string written;
    auto described = open_terminal(std::make_unique<SharedStringStream>(written), lookup());
    ASSERT_NE(described, nullptr);
    ASSERT_TRUE(described->set_foreground(TerminalColor::Red).ok());
    EXPECT_EQ(written, "\x1b[31m");

    // TERM is set but has no description and MSYSCON is still unset, so the built-in description
    // must not be used either.
    variables_["TERM"] = "golden-no-such-terminal";
    EXPECT_FALSE(writes_escape_sequences(open_terminal(std::make_unique<SharedStringStream>(written), lookup())));

    // TERM still names the unknown terminal; the MSYSCON value is what brings in the built-in
    // description.
    variables_["MSYSCON"] = "mintty.exe";
    // Drops the red sequence from the first part so that the comparison below sees the built-in
    // terminal's bytes alone.
    written.clear();
    auto builtin = open_terminal(std::make_unique<SharedStringStream>(written), lookup());
    ASSERT_NE(builtin, nullptr);
    ASSERT_TRUE(builtin->set_foreground(TerminalColor::Green).ok());
    ASSERT_TRUE(builtin->reset().ok());
    EXPECT_EQ(written, "\x1b[32m\x1b[0m");

    // Having MSYSCON set is not enough: with this value the choice falls back to the platform's
    // terminal.
    variables_["MSYSCON"] = "conhost.exe";
    EXPECT_FALSE(writes_escape_sequences(open_terminal(std::make_unique<SharedStringStream>(written), lookup())));
}

}  // namespace
}  // namespace golden
