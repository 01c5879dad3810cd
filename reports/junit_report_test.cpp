#include "reports/junit_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "reports/report_test_support.h"
#include "runner/captured_text_testing.h"

namespace golden {
namespace {

using testing_support::SharedStringStream;

using namespace std::chrono_literals;

// No line feed follows the declaration: the suite continues on the same line, and suite_start puts
// this text in front of it.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Holds the one raw line feed of the document, at its very end.
constexpr std::string_view kSuiteEnd = "<system-out/><system-err/></testsuite></testsuites>\n";

TestEntry entry_of(TestType type, std::string name) {
    TestEntry entry;
    entry.name = std::move(name);
    entry.test_type = type;
    return entry;
}

TestEntry golden_case(std::string name) { return entry_of(TestType::integration_test, std::move(name)); }

// The expected document up to the first test case, declaration included. A time limit counts among
// the failures, and an ignored test counts in both `total` and `skipped`.
std::string suite_start(std::size_t failed, std::size_t total, std::size_t skipped) {
    return std::string(kDeclaration) +
           "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
           std::to_string(failed) + "\" tests=\"" + std::to_string(total) + "\" skipped=\"" + std::to_string(skipped) +
           "\" >";
}

class JunitReportTest : public ::testing::Test {
protected:
    JunitReportTest() { report_.emplace(std::make_unique<SharedStringStream>(written_), false); }

    // From here on the report shows the output of passed tests.
    void show_output() { report_.emplace(std::make_unique<SharedStringStream>(written_), true); }

    void finish(const TestEntry& entry, const TestOutcome& outcome, std::optional<Duration> elapsed = {},
                std::string_view captured = {}) {
        ASSERT_TRUE(report_->test_finished({.entry = entry,
                                            .outcome = outcome,
                                            .elapsed = elapsed,
                                            .captured = make_captured_output(std::string(captured))}));
        summary_.count_result(outcome);
    }
    // The document is in written_.
    platform::Status end_run() { return report_->run_finished({summary_}); }

    // Declared before report_, so it is destroyed after it: the report's stream refers to this
    // string.
    std::string written_;
    RunSummary summary_;
    std::optional<JunitReport> report_;
};

TEST_F(JunitReportTest, NinePassesOnOneLine) {
    const std::vector<std::string> names = {"golden_deliver",
                                            "golden_setup",
                                            "golden_stop_all",
                                            "golden_list_empty",
                                            "golden_unknown_cmd",
                                            "golden_deliver_no_target",
                                            "golden_stop_nonexistent",
                                            "golden_session_resume_empty",
                                            "golden_cleanup_session_empty"};
    summary_.total = 9;
    ASSERT_TRUE(report_->run_started({9, std::nullopt}));
    std::string expected = suite_start(0, 9, 0);
    for (const auto& name : names) {
        ASSERT_TRUE(report_->test_started({golden_case(name)}));
        finish(golden_case(name), TestOutcome::ok());
        expected += "<testcase classname=\"integration\" name=\"" + name + "\" time=\"0\"/>";
    }
    EXPECT_EQ(written_, kDeclaration) << "only the declaration while the run goes on";
    ASSERT_TRUE(end_run());
    EXPECT_EQ(written_, expected + std::string(kSuiteEnd));
}

TEST_F(JunitReportTest, OutputOfPassedTestOnlyWithShowOutput) {
    summary_.total = 2;
    show_output();
    ASSERT_TRUE(report_->run_started({2, 7}));
    finish(golden_case("golden_setup"), TestOutcome::ok(), 1500ms, "X\n");
    finish(golden_case("golden_stop_all"), TestOutcome::ok(), {}, "");
    ASSERT_TRUE(end_run());
    EXPECT_EQ(written_, suite_start(0, 2, 0) +
                            "<testcase classname=\"integration\" name=\"golden_setup\" time=\"1.5\">"
                            "<system-out><![CDATA[X]]>&#xA;<![CDATA[]]></system-out></testcase>"
                            "<testcase classname=\"integration\" name=\"golden_stop_all\" time=\"0\"/>" +
                            std::string(kSuiteEnd));

    JunitReport hidden(std::make_unique<SharedStringStream>(written_), false);
    written_.clear();
    ASSERT_TRUE(hidden.test_finished(
        {.entry = golden_case("golden_setup"), .outcome = TestOutcome::ok(), .captured = make_captured_output("X\n")}));
    ASSERT_TRUE(hidden.run_finished({summary_}));
    EXPECT_NE(written_.find("<testcase classname=\"integration\" name=\"golden_setup\" time=\"0\"/>"),
              std::string::npos)
        << written_;
}

TEST_F(JunitReportTest, FailuresIgnoresAndTimeLimits) {
    summary_.total = 5;
    ASSERT_TRUE(report_->run_started({5, std::nullopt}));
    finish(golden_case("bare"), TestOutcome::failed());
    finish(golden_case("noisy"), TestOutcome::failed(), 12500us, "a]]>b\n");
    finish(golden_case("told"), TestOutcome::failed_with_message("expected \"x\"\nfound \"y\" & <z>"), {}, "out");
    finish(golden_case("skipped"), TestOutcome::ignored());
    finish(golden_case("slow"), TestOutcome::time_limit_exceeded(), 2s, "never shown");
    ASSERT_TRUE(end_run());
    EXPECT_EQ(
        written_,
        suite_start(4, 5, 1) +
            "<testcase classname=\"integration\" name=\"bare\" time=\"0\"><failure type=\"assert\"/></testcase>"
            "<testcase classname=\"integration\" name=\"noisy\" time=\"0.0125\"><failure type=\"assert\"/>"
            "<system-out><![CDATA[a]]]]><![CDATA[>b]]>&#xA;<![CDATA[]]></system-out></testcase>"
            "<testcase classname=\"integration\" name=\"told\" time=\"0\">"
            "<failure message=\"expected &quot;x&quot;&#xA;found &quot;y&quot; &amp; &lt;z>\" type=\"assert\"/>"
            "<system-out><![CDATA[out]]></system-out></testcase>"
            "<testcase classname=\"integration\" name=\"slow\" time=\"2\"><failure type=\"timeout\"/></testcase>" +
            std::string(kSuiteEnd));
}

TEST(JunitClassAndName, PerKind) {
    // Several names hold a separator that belongs to another type, such as "a::b" for an
    // integration test or both separators for an unknown one, so the type and not the text has to
    // decide the split.
    const struct {
        TestType type;
        std::string_view name;
        std::string_view classname;
        std::string_view short_name;
    } cases[] = {
        {TestType::integration_test, "golden_setup", "integration", "golden_setup"},
        {TestType::integration_test, "a::b", "integration", "a::b"},
        {TestType::unit_test, "store::files::reads_back", "store::files", "reads_back"},
        {TestType::unit_test, "reads_back", "unit", "reads_back"},
        {TestType::doc_test, "src/lib.cpp - parse (line 12)", "src/lib.cpp", "parse (line 12)"},
        {TestType::doc_test, "  a - b  ", "a", "b"},
        {TestType::doc_test, "my - dir/x.cpp - item", "my - dir/x.cpp", "item"},
        {TestType::doc_test, "no separator", "doc", "no separator"},
        {TestType::unknown_test, "x::y - z", "unknown", "x::y - z"},
    };
    for (const auto& c : cases) {
        const auto result = junit_class_and_name(entry_of(c.type, std::string(c.name)));
        EXPECT_EQ(result.classname, c.classname) << c.name;
        EXPECT_EQ(result.name, c.short_name) << c.name;
    }
}

TEST(ToCdata, SplitsWhatCdataCannotHoldAndKeepsTheRest) {
    // "]]]>" shows where the split falls: the first section holds "]]]" and the next one ">", so
    // no section contains its own end mark. Line feeds in a row share one gap between sections,
    // but a line feed at the start or end leaves an empty section there. Rows holding a NUL need
    // an explicit length, since a plain literal would stop at it.
    const struct {
        std::string_view output;
        std::string_view cdata;
    } cases[] = {
        {"", "<![CDATA[]]>"},
        {"plain \"text\" & <tags> \xE2\x82\xAC", "<![CDATA[plain \"text\" & <tags> \xE2\x82\xAC]]>"},
        {"X\n", "<![CDATA[X]]>&#xA;<![CDATA[]]>"},
        {"\n", "<![CDATA[]]>&#xA;<![CDATA[]]>"},
        {"a\n\n\nb", "<![CDATA[a]]>&#xA;&#xA;&#xA;<![CDATA[b]]>"},
        {"a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>"},
        {"]]]>", "<![CDATA[]]]]]><![CDATA[>]]>"},
        {"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
        {"\n]]>\n<?", "<![CDATA[]]>&#xA;<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[<]]><![CDATA[?]]>"},
        {"a\r\nb\rc\td", "<![CDATA[a\r]]>&#xA;<![CDATA[b\rc\td]]>"},
        {"bad\xFF\xC3", "<![CDATA[bad\xEF\xBF\xBD\xEF\xBF\xBD]]>"},
        // Characters that XML cannot carry anywhere become U+FFFD; DEL can stay.
        {std::string_view("\x1b[31m\0\x0b\x0c\x7f", 9),
         "<![CDATA[\xEF\xBF\xBD[31m\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\x7f]]>"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "<![CDATA[\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD]]>"},
        // Text that looks like a section start is text: it stays, line feed or not.
        {"x<![CDATA[\ny", "<![CDATA[x<![CDATA[]]>&#xA;<![CDATA[y]]>"},
        {"<![CDATA[]]>", "<![CDATA[<![CDATA[]]]]><![CDATA[>]]>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_cdata(c.output), c.cdata) << c.output;
    }
}

// Each round turns 4 input bytes into 18, so 20,000 bytes become 90,012 with the outer marks; a
// buffer sized from the input has to grow.
TEST(ToCdata, OutputFarLongerThanItsInput) {
    std::string output;
    std::string expected = "<![CDATA[";
    for (int i = 0; i < 5000; ++i) {
        output += "]]>\x01";
        expected += "]]]]><![CDATA[>\xEF\xBF\xBD";
    }
    EXPECT_EQ(to_cdata(output), expected + "]]>");
}

// Written to a sink in pieces, the sections are exactly to_cdata's, whether a line is short, far
// longer than a piece, full of markup or not UTF-8; a failed write ends the writing with its error.
TEST(WriteAsCdata, PiecesMakeUpToCdataAndAFailedWriteEndsThem) {
    std::string long_line(300'000, 'a');
    long_line += "]]>";
    std::string many_lines;
    for (int i = 0; i < 20'000; ++i) {
        many_lines += "line <?x]]> \x01\n";
    }
    for (const std::string& output :
         {std::string(), std::string("a\nb\n"), long_line, many_lines, std::string("bad \xFF\n") + long_line}) {
        std::string written;
        ReportSink sink = testing_support::plain_sink(written);
        ASSERT_TRUE(write_as_cdata(sink, CapturedText(output)));
        EXPECT_EQ(written, to_cdata(output)) << output.substr(0, 40);
    }
    ReportSink broken(std::make_unique<testing_support::BrokenStream>());
    const platform::Status status = write_as_cdata(broken, CapturedText(many_lines));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind(), platform::ErrorKind::BrokenPipe);
}

// Given in pieces, however they are cut, the output makes the very sections it makes whole: markup,
// line feeds, characters XML cannot carry and UTF-8 split or invalid across the cuts included.
TEST(WriteAsCdata, OutputInPiecesMakesTheSectionsOfTheWholeOutput) {
    constexpr std::string_view kOutput = "x]]>y<?z\n]]\xEF\xBF\xBE\xFF\xC3\xA9\x01]";
    constexpr std::string_view kSections =
        "<![CDATA[x]]]]><![CDATA[>y<]]><![CDATA[?z]]>&#xA;<![CDATA[]]\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9\xEF\xBF\xBD]]]>";
    EXPECT_EQ(to_cdata(kOutput), kSections);
    for (const std::vector<std::string>& pieces : testing_support::cuts_of(kOutput)) {
        std::string written;
        ReportSink sink = testing_support::plain_sink(written);
        ASSERT_TRUE(write_as_cdata(sink, testing_support::text_in_pieces(pieces)));
        EXPECT_EQ(written, kSections) << pieces[0] << "|" << pieces[1];
    }

    const std::string long_a(300'000, 'a');
    const std::string long_b(300'000, 'b');
    std::string written;
    ReportSink sink = testing_support::plain_sink(written);
    ASSERT_TRUE(
        write_as_cdata(sink, testing_support::text_in_pieces({long_a + "]", "]>" + long_b + "\xC3", "\xA9\n"})));
    EXPECT_EQ(written, "<![CDATA[" + long_a + "]]]]><![CDATA[>" + long_b + "\xC3\xA9]]>&#xA;<![CDATA[]]>");
}

// A write that fails halfway through an output in pieces ends the writing with its error.
TEST(WriteAsCdata, AFailedWriteHalfwayThroughPiecesEndsThem) {
    std::vector<std::string> pieces(200, std::string(10'000, 'a') + "]]>\n");
    ReportSink broken(std::make_unique<testing_support::BrokenStream>());
    const platform::Status status = write_as_cdata(broken, testing_support::text_in_pieces(pieces));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind(), platform::ErrorKind::BrokenPipe);
}

TEST(XmlAttributeEscape, EscapesMarkupAndLineFeeds) {
    // ">" and "'" stay because neither can end a double-quoted value. The last row has 6 bytes but
    // gives four replacement characters: one for each control byte and one for the three-byte
    // U+FFFF.
    const struct {
        std::string_view text;
        std::string_view escaped;
    } cases[] = {
        {"golden_setup", "golden_setup"},
        {"mod::name_2", "mod::name_2"},
        {"a & b < c > d \"e\" 'f'", "a &amp; b &lt; c > d &quot;e&quot; 'f'"},
        {"line\nnext\r\tend", "line&#xA;next\r\tend"},
        {"]]>", "]]>"},
        {"\xE2\x82\xAC\xC3", "\xE2\x82\xAC\xEF\xBF\xBD"},
        {std::string_view("\x01\0\x1b\xEF\xBF\xBF", 6), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xml_attribute_escape(c.text), c.escaped) << c.text;
    }
}

// Decodes the UTF-8 character at `at`; its length, or 0 when it is not well-formed.
std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& code) {
    // `at` must lie inside the text, as the lead byte is read without a check. When the result is
    // 0, `code` may hold a partly built value and must not be used.
    const auto lead = static_cast<unsigned char>(text[at]);
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and above would pass U+10FFFF, so
    // these get length 0 like a stray continuation byte.
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For E2 82 AC the code goes 0x2, 0x82, 0x20AC.
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (next & 0x3F);
    }
    // Indexed by length: the smallest code that needs that many bytes. E0 80 80 decodes to 0,
    // which is below 0x800, and is refused as overlong; ED A0 80 gives the surrogate 0xD800 and is
    // refused as well.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// The characters XML 1.0 allows, whether written raw or as a reference. DEL (0x7F) is among them;
// surrogates, U+FFFE and U+FFFF are not.
bool is_xml_char(char32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    // Text before, between and after child elements runs together here, so its position relative
    // to them is lost.
    std::string text;  // character data, CDATA and references directly inside, resolved
    // A vector may be declared with its element type still incomplete, which lets the struct
    // contain itself.
    std::vector<XmlElement> children;
};

// A strict reader for well-formed XML 1.0 documents of the shape this report writes: an optional
// declaration, one element tree, attributes, CDATA sections, entity and character references.
// Applies the line-end and attribute-value normalisation of a conforming parser. Gives the root,
// or nothing when the document is not well-formed.
class XmlReader {
public:
    // Works in two passes: the first checks the characters and normalises line ends, the second
    // parses the result. The parser can therefore go byte by byte without thinking about encoding
    // or carriage returns.
    static std::optional<XmlElement> read(std::string_view document) {
        std::string normalized;
        for (std::size_t at = 0; at < document.size();) {
            char32_t code = 0;
            const std::size_t length = decode_utf8(document, at, code);
            if (length == 0 || !is_xml_char(code)) {
                return std::nullopt;
            }
            // "\r\n" and a lone "\r" both become one "\n"; for the pair, the extra step skips the
            // line feed so that it is not added a second time.
            if (code == '\r') {
                normalized += '\n';
                if (at + 1 < document.size() && document[at + 1] == '\n') {
                    ++at;
                }
            } else {
                normalized.append(document.substr(at, length));
            }
            at += length;
        }
        // The reader only views `normalized`, so it must not outlive this call; the elements copy
        // their text into strings of their own.
        XmlReader reader(normalized);
        if (reader.starts("<?xml")) {
            // The declaration is skipped up to its "?>" and its content is not checked.
            const auto end = normalized.find("?>");
            if (end == std::string::npos) {
                return std::nullopt;
            }
            reader.at_ = end + 2;
        }
        reader.skip_space();
        XmlElement root;
        if (!reader.element(root)) {
            return std::nullopt;
        }
        reader.skip_space();
        // Only white space may follow the root, so a second root element as in "<a/><b/>" is
        // refused.
        if (reader.at_ != normalized.size()) {
            return std::nullopt;
        }
        return root;
    }

private:
    explicit XmlReader(std::string_view text) : text_(text) {}

    // substr throws when the position is past the end, so at_ must never exceed the text's size.
    // At the very end it gives an empty view, which matches none of the marks asked for.
    bool starts(std::string_view what) const { return text_.substr(at_, what.size()) == what; }
    // Moves on only after a match, so callers can try one mark after another from the same place.
    bool take(std::string_view what) {
        if (!starts(what)) {
            return false;
        }
        at_ += what.size();
        return true;
    }
    // Tells whether there was any space, which element() needs between attributes. Carriage
    // returns are gone by now, so they are not looked for.
    bool skip_space() {
        const std::size_t from = at_;
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n')) {
            ++at_;
        }
        return at_ > from;
    }

    // Accepts ASCII names only, which is enough for the element and attribute names of the report.
    // The casts matter: the character functions are undefined for negative values.
    bool name(std::string& out) {
        const auto is_start = [](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':';
        };
        const auto is_part = [&](char c) {
            return is_start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
        };
        if (at_ >= text_.size() || !is_start(text_[at_])) {
            return false;
        }
        const std::size_t from = at_;
        while (at_ < text_.size() && is_part(text_[at_])) {
            ++at_;
        }
        out = std::string(text_.substr(from, at_ - from));
        return true;
    }

    bool reference(std::string& out) {
        static const std::map<std::string_view, char> kEntities = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        // The end is searched before take moves past the "&". A ";" much further on may be found
        // instead, but then the text between is no known entity or number and is refused.
        const auto end = text_.find(';', at_);
        if (!take("&") || end == std::string_view::npos) {
            return false;
        }
        const std::string_view body = text_.substr(at_, end - at_);
        at_ = end + 1;
        if (const auto entity = kEntities.find(body); entity != kEntities.end()) {
            out += entity->second;
            return true;
        }
        // For "&#xA;" the body is "#xA" and the digits are "A"; for "&#10;" they are "10". Both
        // give a line feed.
        const bool hex = body.substr(0, 2) == "#x";
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (body.empty() || body[0] != '#' || digits.empty() || digits.size() > 6) {
            return false;
        }
        char32_t code = 0;
        for (const char c : digits) {
            const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : hex && std::isxdigit(static_cast<unsigned char>(c))
                                  ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                  : -1;
            if (digit < 0) {
                return false;
            }
            // Cannot overflow: with at most six digits the value stays at or below 0xFFFFFF.
            code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        }
        // A reference does not make a forbidden character legal: "&#x1;" is refused just like the
        // raw byte.
        if (!is_xml_char(code)) {
            return false;
        }
        platform::append_utf8(out, code);
        return true;
    }

    bool attribute(XmlElement& element) {
        std::string key;
        std::string value;
        if (!name(key)) {
            return false;
        }
        skip_space();
        if (!take("=")) {
            return false;
        }
        skip_space();
        const char quote = at_ < text_.size() ? text_[at_] : '\0';
        if (quote != '"' && quote != '\'') {
            return false;
        }
        ++at_;
        while (at_ < text_.size() && text_[at_] != quote) {
            const char c = text_[at_];
            if (c == '<') {
                return false;
            }
            // The resolved character goes straight into the value and skips the normalisation
            // below. That is why a line feed written as "&#xA;" survives in an attribute while a
            // raw one turns into a space.
            if (c == '&') {
                if (!reference(value)) {
                    return false;
                }
                continue;
            }
            value += c == '\t' || c == '\n' ? ' ' : c;
            ++at_;
        }
        if (at_ >= text_.size()) {
            return false;
        }
        ++at_;
        // emplace inserts nothing when the key exists, so a repeated attribute makes the document
        // not well-formed.
        return element.attributes.emplace(key, value).second;
    }

    // Reads one element from its "<" to its end tag and calls itself for children, so the
    // recursion is as deep as the document's nesting.
    bool element(XmlElement& element) {
        if (!take("<") || !name(element.name)) {
            return false;
        }
        for (;;) {
            const bool spaced = skip_space();
            if (take("/>")) {
                return true;
            }
            if (take(">")) {
                break;
            }
            // An attribute needs white space before it: x="1"y="2" is refused.
            if (!spaced || !attribute(element)) {
                return false;
            }
        }
        while (at_ < text_.size()) {
            // The order of these tests matters: "</" and "<![CDATA[" also begin with "<" and would
            // otherwise be taken for a child element.
            if (take("</")) {
                std::string end_name;
                if (!name(end_name) || end_name != element.name) {
                    return false;
                }
                skip_space();
                return take(">");
            }
            if (take("<![CDATA[")) {
                // The first "]]>" ends the section whatever stands before it, so a writer that
                // failed to split one in the output would be caught here or by the text
                // comparison.
                const auto end = text_.find("]]>", at_);
                if (end == std::string_view::npos) {
                    return false;
                }
                element.text.append(text_.substr(at_, end - at_));
                at_ = end + 3;
            } else if (starts("<")) {
                element.children.emplace_back();
                // The parameter hides the method of the same name, hence this->. The reference to
                // the new child stays valid, because the nested call adds only to that child's own
                // list.
                if (!this->element(element.children.back())) {
                    return false;
                }
            } else if (starts("&")) {
                if (!reference(element.text)) {
                    return false;
                }
            } else {
                // XML forbids a bare "]]>" in character data, even outside any CDATA section.
                if (starts("]]>")) {
                    return false;
                }
                element.text += text_[at_++];
            }
        }
        // The text ran out before the end tag.
        return false;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// The property test is worth only as much as this parser's strictness, so it is checked against
// documents it has to refuse. In the good one the referenced line feed stays and the raw tab
// becomes a space.
TEST(XmlReaderSelfCheck, RejectsWhatXmlForbids) {
    const auto read = XmlReader::read("<?xml version=\"1.0\"?><a x=\"1&#xA;&amp;\t\"><![CDATA[<]]>&lt;<b/>t</a>\n");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->attributes.at("x"), "1\n& ");
    EXPECT_EQ(read->text, "<<t");
    for (std::string_view bad : {"<a>", "<a></b>", "<a x=\"<\"/>", "<a x=\"1\" x=\"2\"/>", "<a>]]></a>", "<a>&#x1;</a>",
                                 "<a>\x01</a>", "<a>\xFF</a>", "<a>&nbsp;</a>", "<a/><b/>", "<a><![CDATA[x</a>",
                                 "<a>\xEF\xBF\xBE</a>", "<a x=\"1\"y=\"2\"/>"}) {
        EXPECT_FALSE(XmlReader::read(bad)) << bad;
    }
}

// What a reader sees of text that went through the report: the lossy decoding, with every
// character XML cannot carry shown as U+FFFD.
std::string as_xml_text(std::string_view bytes) {
    const std::string text = platform::decode_utf8_lossy(bytes);
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        // The loop relies on the lossy decoding giving well-formed text: a length of 0 would leave
        // `at` where it is and never end.
        const std::size_t length = decode_utf8(text, at, code);
        platform::append_utf8(shown, is_xml_char(code) ? code : char32_t{0xFFFD});
        at += length;
    }
    return shown;
}

// Attribute values lose raw tabs and carriage returns to normalisation; CDATA text keeps tabs but
// its carriage returns read back as line feeds.
std::string replaced(std::string text, std::string_view what, char with) {
    // `what` is a set of single characters, not a substring to look for.
    std::replace_if(
        text.begin(), text.end(), [&](char c) { return what.find(c) != std::string_view::npos; }, with);
    return text;
}

std::string bytes_for_xml_escaper(std::mt19937& random) {
    static const std::vector<std::string> kPieces = {"a",
                                                     "Z",
                                                     " ",
                                                     "\"",
                                                     "'",
                                                     "&",
                                                     "<",
                                                     ">",
                                                     "]",
                                                     "]]>",
                                                     "<?",
                                                     "<![CDATA[",
                                                     "&#xA;",
                                                     "\n",
                                                     "\r",
                                                     "\t",
                                                     std::string(1, '\0'),
                                                     "\x01",
                                                     "\x0b",
                                                     "\x1b",
                                                     "\x7f",
                                                     "\xC3\xA9",
                                                     "\xE2\x82\xAC",
                                                     "\xF0\x9F\x98\x80",
                                                     "\xEF\xBF\xBE",
                                                     "\xEF\xBF\xBF",
                                                     "\xC3",
                                                     "\xE2\x82",
                                                     "\x80",
                                                     "\xC0\xAF",
                                                     "\xED\xA0\x80",
                                                     "\xFF"};
    return testing_support::random_bytes(random, kPieces);
}

TEST(JunitReportProperty, DocumentIsWellFormedAndReadsBackForAnyText) {
    std::mt19937 random(20261215);
    for (int iteration = 0; iteration < 1000; ++iteration) {
        std::string document;
        JunitReport report(std::make_unique<SharedStringStream>(document), true);
        RunSummary summary;
        const std::string name = bytes_for_xml_escaper(random);
        const std::string message = bytes_for_xml_escaper(random);
        const std::string captured = bytes_for_xml_escaper(random);
        ASSERT_TRUE(report.run_started({4, std::nullopt}));
        for (const TestType type : {TestType::unit_test, TestType::doc_test, TestType::unknown_test}) {
            ASSERT_TRUE(report.test_finished({.entry = entry_of(type, bytes_for_xml_escaper(random)),
                                              .outcome = TestOutcome::ok(),
                                              .captured = make_captured_output(bytes_for_xml_escaper(random))}));
        }
        ASSERT_TRUE(report.test_finished({.entry = golden_case(name),
                                          .outcome = TestOutcome::failed_with_message(message),
                                          .elapsed = 1ms,
                                          .captured = make_captured_output(captured)}));
        ASSERT_TRUE(report.run_finished({summary}));

        ASSERT_EQ(document.find('\n'), document.size() - 1) << document;
        const auto root = XmlReader::read(document);
        ASSERT_TRUE(root) << document;
        ASSERT_EQ(root->children.size(), 1u);
        const auto& cases = root->children[0].children;
        ASSERT_EQ(cases.size(), 6u) << document;  // four test cases, system-out, system-err
        const XmlElement& failed = cases[3];
        EXPECT_EQ(failed.attributes.at("name"), replaced(as_xml_text(name), "\t\r", ' '));
        ASSERT_FALSE(failed.children.empty());
        EXPECT_EQ(failed.children[0].attributes.at("message"), replaced(as_xml_text(message), "\t\r", ' '));
        if (!captured.empty()) {
            ASSERT_EQ(failed.children.size(), 2u);
            EXPECT_EQ(failed.children[1].text, replaced(as_xml_text(captured), "\r", '\n'));
        }
    }
}

}  // namespace
}  // namespace golden
