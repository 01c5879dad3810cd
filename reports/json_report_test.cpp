/*
 * Feeds hand-built run and listing events to the JSON report and compares the bytes that come out.
 * The fixture's two reports write into one shared vector of strings, so a test reads what an event
 * produced through the last write or, for a large output that is split, by joining the writes. The
 * tests with fixed input compare against exact text, which also pins the order of members and the
 * spacing. A small strict reader then parses lines built from awkward random bytes; it has a check
 * of its own, since the property test proves only as much as the reader refuses.
 */
#include "reports/json_report.h"

#include <gtest/gtest.h>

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

using namespace std::chrono_literals;

// Keeps every write apart, so a test can see that each line went out in one piece.
class RecordingStream final : public OutputStream {
public:
    // Holds a reference, not a copy: the report owns the stream, so the vector must belong to the
    // test and outlive the report.
    explicit RecordingStream(std::vector<std::string>& writes) : writes_(writes) {}
    // Copies the bytes, because the view need not stay valid after the call. One element is added
    // per call, so the size of the vector is the number of writes.
    platform::Status write(std::string_view bytes) override {
        writes_.emplace_back(bytes);
        return {};
    }
    platform::Status flush() override { return {}; }

private:
    std::vector<std::string>& writes_;
};

// An entry as the suite registers its cases, in tests/golden_vell.cpp.
TestEntry entry_in_golden_vell(std::string name) {
    TestEntry entry = testing_support::entry_named(std::move(name));
    entry.source_file = "tests/golden_vell.cpp";
    return entry;
}

// Both reports append to the same vector, so `last_write` works whichever of them handled the
// event.
class JsonReportTest : public ::testing::Test {
protected:
    JsonReportTest()
        : report_(std::make_unique<RecordingStream>(writes_), false),
          report_showing_output_(std::make_unique<RecordingStream>(writes_), true) {}

    // The one line that `test_finished` wrote.
    std::string finished(const TestEntry& entry, const TestOutcome& outcome, std::optional<Duration> elapsed = {},
                         std::string_view captured = {}, bool show_output = false) {
        // The flag picks between two reports built beforehand, because it is fixed when a report
        // is constructed.
        JsonReport& report = show_output ? report_showing_output_ : report_;
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that returns a string.
        EXPECT_TRUE(report.test_finished({.entry = entry,
                                          .outcome = outcome,
                                          .elapsed = elapsed,
                                          .captured = make_captured_output(std::string(captured))}));
        // Holds the whole line only while the line goes out as one write, so the tests with large
        // outputs join `writes_` themselves.
        return last_write();
    }
    std::string last_write() {
        EXPECT_FALSE(writes_.empty());
        // Calling `back()` on an empty vector is undefined, and the expectation above does not
        // stop the function; the empty string lets the caller's comparison fail normally.
        return writes_.empty() ? std::string() : writes_.back();
    }

    // Must stay declared before the reports: members are built in declaration order and destroyed
    // in reverse, so the vector exists for as long as the streams that refer to it.
    std::vector<std::string> writes_;
    JsonReport report_;
    JsonReport report_showing_output_;
};

// The rows sit where a general number formatter would go wrong: 1ns and 100000s tempt it into an
// exponent, 2s into a trailing ".0". The largest duration, 9223372036854775807 ns, has more digits
// than a double can hold, so its text is the shortest one that still reads back as the same
// double.
TEST(FormatSeconds, WritesShortestPlainDecimal) {
    const struct {
        Duration duration;
        std::string_view text;
    } cases[] = {
        {0ns, "0"},
        {1s, "1"},
        {2s, "2"},
        {1500us, "0.0015"},
        {12500us, "0.0125"},
        {1ns, "0.000000001"},
        {100000s, "100000"},
        {3600s, "3600"},
        {86399s + 999999999ns, "86399.999999999"},
        {123456s + 789ns, "123456.000000789"},
        // Whole seconds plus nanoseconds / 1e9, added in double precision.
        {1234567890ns, "1.2345678900000001"},
        {Duration::max(), "9223372036.854776"},
    };
    for (const auto& c : cases) {
        // Names the failing row by its nanosecond count, since the rows share one expectation.
        EXPECT_EQ(format_seconds(c.duration), c.text) << c.duration.count() << " ns";
    }
}

TEST_F(JsonReportTest, ListingEvents) {
    TestEntry entry = entry_in_golden_vell("golden_setup");
    // A path with a backslash must come out with the backslash doubled and otherwise unchanged,
    // not turned into a forward slash.
    entry.source_file = "tests\\golden_vell.cpp";
    entry.start_line = 120;
    entry.start_col = 1;
    entry.end_line = 131;
    entry.end_col = 2;
    // Sets no positions, so its line shows them as 0. The entry above has no ignore message, which
    // the listing writes as an empty string instead of leaving the member out.
    TestEntry ignored = entry_in_golden_vell("golden_stop_all");
    ignored.ignore = true;
    ignored.ignore_message = "needs \"agent\"";

    ASSERT_TRUE(report_.listing_started({}));
    ASSERT_TRUE(report_.test_listed({entry, "test"}));
    ASSERT_TRUE(report_.test_listed({ignored, "test"}));
    // Two tests, no benchmarks, one ignored. The expected total is 2 and not 3, because an ignored
    // test is already among the tests.
    ASSERT_TRUE(report_.listing_finished({{2, 0, 1}}));

    const std::vector<std::string> expected = {
        "{ \"type\": \"suite\", \"event\": \"discovery\" }\n",
        "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"golden_setup\", \"ignore\": false, "
        "\"ignore_message\": \"\", \"source_path\": \"tests\\\\golden_vell.cpp\", \"start_line\": 120, "
        "\"start_col\": 1, \"end_line\": 131, \"end_col\": 2 }\n",
        "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"golden_stop_all\", \"ignore\": true, "
        "\"ignore_message\": \"needs \\\"agent\\\"\", \"source_path\": \"tests/golden_vell.cpp\", \"start_line\": 0, "
        "\"start_col\": 0, \"end_line\": 0, \"end_col\": 0 }\n",
        "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 2, \"benchmarks\": 0, \"total\": 2, "
        "\"ignored\": 1 }\n",
    };
    // Comparing the whole vector checks the split as well as the text: four events, four writes,
    // each ending in its own newline.
    EXPECT_EQ(writes_, expected);
}

TEST_F(JsonReportTest, RunStartedWithAndWithoutSeed) {
    ASSERT_TRUE(report_.run_started({9, std::nullopt}));
    EXPECT_EQ(last_write(), "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 9 }\n");
    ASSERT_TRUE(report_.run_started({9, 7}));
    EXPECT_EQ(last_write(),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 9, \"shuffle_seed\": 7 }\n");
    // The largest seed has to be written as an integer. A double cannot hold 18446744073709551615
    // and would round it to the next power of two. A run of zero tests still gets its line.
    ASSERT_TRUE(report_.run_started({0, UINT64_MAX}));
    EXPECT_EQ(last_write(),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 0, "
              "\"shuffle_seed\": 18446744073709551615 }\n");
}

TEST_F(JsonReportTest, StartedAndTimeoutLinesEscapeTheName) {
    const TestEntry entry = entry_in_golden_vell("a\"b\\c\td\x1b");
    ASSERT_TRUE(report_.test_started({entry}));
    EXPECT_EQ(last_write(), "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"a\\\"b\\\\c\\td\\u001b\" }\n");
    ASSERT_TRUE(report_.test_long_running({entry}));
    EXPECT_EQ(last_write(), "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"a\\\"b\\\\c\\td\\u001b\" }\n");
}

TEST_F(JsonReportTest, FinishedLinePerOutcome) {
    const TestEntry entry = entry_in_golden_vell("golden_setup");
    EXPECT_EQ(finished(entry, TestOutcome::ok()),
              "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"ok\" }\n");
    EXPECT_EQ(finished(entry, TestOutcome::failed()),
              "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"failed\" }\n");
    // A timeout is reported as the event "failed" and told apart only by its "reason" member. The
    // output appears although this report was built without `show_output`, which matters for
    // passed tests only.
    EXPECT_EQ(finished(entry, TestOutcome::time_limit_exceeded(), 1500ms, "slow\n"),
              "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"failed\", \"exec_time\": 1.5, "
              "\"stdout\": \"slow\\n\", \"reason\": \"time limit exceeded\" }\n");
    // With no elapsed time the "exec_time" member is absent, and the message comes after the
    // output.
    EXPECT_EQ(finished(entry, TestOutcome::failed_with_message("panicked after reporting success"), {}, "out\n"),
              "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"failed\", \"stdout\": \"out\\n\", "
              "\"message\": \"panicked after reporting success\" }\n");
    EXPECT_EQ(finished(entry, TestOutcome::ignored()),
              "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"ignored\" }\n");

    // For an ignored test the "message" member comes from the entry's ignore message, not from the
    // outcome; without one, as just above, the member is left out.
    TestEntry with_reason = entry;
    with_reason.ignore_message = "needs \"agent\"";
    EXPECT_EQ(finished(with_reason, TestOutcome::ignored()),
              "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"ignored\", "
              "\"message\": \"needs \\\"agent\\\"\" }\n");
}

TEST_F(JsonReportTest, ExecTimeOnlyWhenMeasured) {
    const TestEntry entry = entry_in_golden_vell("golden_setup");
    EXPECT_EQ(finished(entry, TestOutcome::ok(), 2s),
              "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"ok\", \"exec_time\": 2 }\n");
    EXPECT_EQ(finished(entry, TestOutcome::ok(), 12500us),
              "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"ok\", \"exec_time\": 0.0125 }\n");
    // A measured time of zero is still a measurement: the optional holds a value, so the member is
    // written as 0 and not dropped.
    EXPECT_EQ(finished(entry, TestOutcome::ok(), 0ns),
              "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"ok\", \"exec_time\": 0 }\n");
}

// Output of a passed test needs the flag, output of a failed one does not, and empty output gives
// no member even with the flag set.
TEST_F(JsonReportTest, StdoutMemberRules) {
    const TestEntry entry = entry_in_golden_vell("t");
    EXPECT_EQ(finished(entry, TestOutcome::ok(), {}, "hello\n"),
              "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ok\" }\n");
    EXPECT_EQ(finished(entry, TestOutcome::ok(), {}, "hello\n", true),
              "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ok\", \"stdout\": \"hello\\n\" }\n");
    EXPECT_EQ(finished(entry, TestOutcome::failed(), {}, "", true),
              "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\" }\n");
    EXPECT_EQ(finished(entry, TestOutcome::failed(), {}, "A\r\nB"),
              "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\", \"stdout\": \"A\\r\\nB\" }\n");
    // The bytes 0xFF and 0xFE get one replacement character each, while the cut-off pair 0xE2 0x82
    // at the end gets a single one: three in all.
    EXPECT_EQ(finished(entry, TestOutcome::failed(), {}, "bad \xFF\xFE byte \xE2\x82"),
              "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\", "
              "\"stdout\": \"bad \xEF\xBF\xBD\xEF\xBF\xBD byte \xEF\xBF\xBD\" }\n");
}

// An output of more than a megabyte goes out apart from its line, in slices; together the writes
// are the same line, escapes and replacements included.
TEST_F(JsonReportTest, LargeOutputIsWrittenInSlicesThatMakeUpTheLine) {
    // Each repeat adds four bytes, so the output is 1,200,000 bytes and passes the 1,048,576 of a
    // binary megabyte.
    constexpr int kRepeats = 300'000;
    std::string captured;
    std::string escaped;
    for (int index = 0; index < kRepeats; ++index) {
        // A plain letter, a quote, a newline and an invalid byte: four bytes that become eight
        // once escaped and replaced. The writer therefore cannot copy slices through or assume
        // that lengths stay equal.
        captured += "a\"\n\xFF";
        escaped += "a\\\"\\n\xEF\xBF\xBD";
    }
    ASSERT_TRUE(report_.test_finished({.entry = entry_in_golden_vell("t"),
                                       .outcome = TestOutcome::failed_with_message("why"),
                                       .captured = make_captured_output(captured)}));
    std::string line;
    for (const std::string& write : writes_) {
        line += write;
    }
    // Guards the point of the test: if the line went out in one piece, the comparison below would
    // pass without the slicing having been exercised.
    EXPECT_GT(writes_.size(), 2u);
    EXPECT_EQ(line, "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\", \"stdout\": \"" + escaped +
                        "\", \"message\": \"why\" }\n");
}

// A large output given in pieces, with sequences split between them, makes the line it makes whole.
TEST_F(JsonReportTest, LargeOutputInPiecesMakesTheLineOfTheWholeOutput) {
    // 1,048,576 letters, so the output is large before the interesting bytes at its end arrive.
    const std::string long_run(1 << 20, 'a');
    // The cuts fall inside characters: 0xC3 and 0xA9 join into one across the first cut, 0xE2 and
    // 0x82 0xAC across the second. At the last cut 0xF0 0x9F meets 0xFF, which cannot continue it,
    // so the expected line ends with two replacement characters, one for the unfinished sequence
    // and one for 0xFF.
    ASSERT_TRUE(report_.test_finished({.entry = entry_in_golden_vell("t"),
                                       .outcome = TestOutcome::failed(),
                                       .captured = share_captured_output(testing_support::text_in_pieces(
                                           {long_run + "\xC3", "\xA9\"\xE2", "\x82\xAC\n\xF0\x9F", "\xFF"}))}));
    std::string line;
    for (const std::string& write : writes_) {
        line += write;
    }
    EXPECT_EQ(line, "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\", \"stdout\": \"" + long_run +
                        "\xC3\xA9\\\"\xE2\x82\xAC\\n\xEF\xBF\xBD\xEF\xBF\xBD\" }\n");
}

TEST_F(JsonReportTest, RunFinishedLineOfAPassedAndAFailedRun) {
    RunSummary summary;
    summary.passed = 9;
    summary.filtered_out = 3;
    summary.run_time = 1250ms;
    ASSERT_TRUE(report_.run_finished({summary}));
    EXPECT_EQ(last_write(),
              "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 9, \"failed\": 0, \"ignored\": 0, "
              "\"measured\": 0, \"filtered_out\": 3, \"exec_time\": 1.25 }\n");

    // The summary is reused, so `filtered_out` stays 3 in the second line. One failure is enough
    // to turn the event into "failed", and a run time of zero is still written.
    summary.passed = 7;
    summary.failed = 1;
    summary.ignored = 1;
    summary.run_time = 0ns;
    ASSERT_TRUE(report_.run_finished({summary}));
    EXPECT_EQ(last_write(),
              "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 7, \"failed\": 1, "
              "\"ignored\": 1, \"measured\": 0, \"filtered_out\": 3, \"exec_time\": 0 }\n");
}

// A strict reader for the lines above (RFC 8259, UTF-8 only): gives the members of the object on
// one line, strings decoded and other values as written, or nothing when the line is not valid.
class JsonLineReader {
public:
    using Members = std::map<std::string, std::string>;

    // The final newline is required and removed first; any failure afterwards gives an empty
    // optional, so members that were already collected are never seen by the caller.
    static std::optional<Members> read(std::string_view line) {
        if (line.empty() || line.back() != '\n') {
            return std::nullopt;
        }
        JsonLineReader reader(line.substr(0, line.size() - 1));
        Members members;
        if (!reader.object(members)) {
            return std::nullopt;
        }
        reader.skip_space();
        // Anything but blanks after the closing brace is refused, so two objects on one line do
        // not pass as the first of them.
        if (!reader.at_end()) {
            return std::nullopt;
        }
        return members;
    }

private:
    explicit JsonLineReader(std::string_view text) : text_(text) {}

    bool at_end() const { return at_ == text_.size(); }
    // Gives a zero byte at the end, which a zero byte in the text would also give. `take`
    // therefore asks `at_end` as well before it steps forward.
    char peek() const { return at_end() ? '\0' : text_[at_]; }
    bool take(char c) {
        if (peek() != c || at_end()) {
            return false;
        }
        ++at_;
        return true;
    }
    void skip_space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            ++at_;
        }
    }

    // Reads a flat object only: `value_of` accepts no nested object or array, so a line holding
    // one is refused.
    bool object(Members& members) {
        skip_space();
        if (!take('{')) {
            return false;
        }
        skip_space();
        if (take('}')) {
            return true;
        }
        // After a comma the loop insists on another key, so a trailing comma fails in `string`.
        do {
            skip_space();
            std::string key;
            std::string value;
            if (!string(key)) {
                return false;
            }
            skip_space();
            // The order matters, as the value must be read before it is stored. `emplace` reports
            // false for a key already present, which makes a repeated member an error.
            if (!take(':') || !value_of(value) || !members.emplace(key, value).second) {
                return false;
            }
            skip_space();
        } while (take(','));
        return take('}');
    }

    // Strings come back decoded and literals as written, so the text "true" and the bare word true
    // look the same to the caller.
    bool value_of(std::string& value) {
        skip_space();
        if (peek() == '"') {
            return string(value);
        }
        const std::size_t from = at_;
        if (text_.substr(at_, 4) == "true" || text_.substr(at_, 4) == "null") {
            at_ += 4;
        } else if (text_.substr(at_, 5) == "false") {
            at_ += 5;
        } else if (!number()) {
            return false;
        }
        value = std::string(text_.substr(from, at_ - from));
        return true;
    }

    bool digits() {
        const std::size_t from = at_;
        while (!at_end() && peek() >= '0' && peek() <= '9') {
            ++at_;
        }
        return at_ > from;
    }
    bool number() {
        take('-');
        // After a leading zero no further digits are taken. For 01 the reader stops before the 1,
        // and `object` then refuses the line because it finds neither a comma nor a brace.
        if (!take('0') && !digits()) {
            return false;
        }
        if (take('.') && !digits()) {
            return false;
        }
        if (take('e') || take('E')) {
            if (!take('+')) {
                take('-');
            }
            if (!digits()) {
                return false;
            }
        }
        return true;
    }

    bool hex4(unsigned& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            // At the end of the text `peek` gives a zero byte, which is no hex digit, so a short
            // escape fails here without reading past the end.
            const char c = peek();
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                return false;
            }
            value = value * 16 + static_cast<unsigned>(digit);
            ++at_;
        }
        return true;
    }

    bool escape(std::string& out) {
        // The two strings correspond by position: n is at index 5 in the first, and index 5 in the
        // second is the newline.
        static constexpr std::string_view kShort = "\"\\/bfnrt";
        static constexpr std::string_view kMeaning = "\"\\/\b\f\n\r\t";
        if (const auto which = kShort.find(peek()); which != std::string_view::npos && !at_end()) {
            out += kMeaning[which];
            ++at_;
            return true;
        }
        unsigned code = 0;
        // A low surrogate may only follow a high one, so one standing first is refused.
        if (!take('u') || !hex4(code) || (code >= 0xDC00 && code <= 0xDFFF)) {
            return false;
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            // Joins the pair: for d83d and de00, 0x3D shifted by ten is 0xF400, and 0x10000 +
            // 0xF400 + 0x200 gives 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        platform::append_utf8(out, static_cast<char32_t>(code));
        return true;
    }

    // The length of the well-formed UTF-8 character at `at_`, or 0.
    std::size_t utf8_length() const {
        const auto lead = static_cast<unsigned char>(peek());
        // The lead bytes 0xC0 and 0xC1 could only start overlong forms, and those from 0xF5 up
        // would exceed 0x10FFFF, so both groups get length 0 along with stray continuation bytes.
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || at_ + length > text_.size()) {
            return 0;
        }
        // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for two, three
        // or four bytes. For 0xE2 0x82 0xAC the value goes from 0x2 to 0x82 to 0x20AC.
        unsigned code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text_[at_ + i]);
            if ((next & 0xC0) != 0x80) {
                return 0;
            }
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by length: a smaller value would have fitted in fewer bytes, so the form is
        // overlong. The surrogate range is checked as well, since 0xED 0xA0 0x80 has the right
        // shape but decodes to 0xD800.
        static constexpr unsigned kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return 0;
        }
        return length;
    }

    // Appends to `out` without clearing it, so callers pass an empty string. The opening quote is
    // taken here, and running out of text before the closing one is a failure.
    bool string(std::string& out) {
        if (!take('"')) {
            return false;
        }
        while (!at_end()) {
            const auto byte = static_cast<unsigned char>(peek());
            if (byte == '"') {
                ++at_;
                return true;
            }
            // JSON wants control bytes escaped, so a raw one means the report failed to escape it.
            // 0x7F is not among them and may stand as it is.
            if (byte < 0x20) {
                return false;
            }
            if (byte == '\\') {
                ++at_;
                if (!escape(out)) {
                    return false;
                }
                continue;
            }
            const std::size_t length = utf8_length();
            if (length == 0) {
                return false;
            }
            out.append(text_.substr(at_, length));
            at_ += length;
        }
        return false;
    }

    std::string_view text_;
    // Never goes beyond the size of the text, which keeps the `substr` calls from throwing.
    std::size_t at_ = 0;
};

TEST(JsonLineReaderSelfCheck, RejectsWhatJsonForbids) {
    EXPECT_TRUE(JsonLineReader::read("{ \"a\": \"x\\u00e9\\ud83d\\ude00\", \"b\": -1.5e3, \"c\": true }\n"));
    // In order: a raw control byte, a byte that is not UTF-8, an unknown escape, a lone high
    // surrogate, a leading zero, a missing brace, a repeated key and a surrogate encoded as UTF-8.
    for (std::string_view bad :
         {"{ \"a\": \"\x01\" }\n", "{ \"a\": \"\xFF\" }\n", "{ \"a\": \"\\x\" }\n", "{ \"a\": \"\\ud800\" }\n",
          "{ \"a\": 01 }\n", "{ \"a\": \"x\" \n", "{ \"a\": 1, \"a\": 2 }\n", "{ \"a\": \"\xED\xA0\x80\" }\n"}) {
        EXPECT_FALSE(JsonLineReader::read(bad)) << bad;
    }
}

// Bytes that stress the escaper: control bytes, quotes, backslashes, multi-byte characters whole
// and cut short, bytes that never occur in UTF-8.
std::string bytes_for_json_escaper(std::mt19937& random) {
    // Static, as the function runs five times in each of 2000 iterations. The zero byte is built
    // with a count because a literal would end at it and give an empty string.
    static const std::vector<std::string> kPieces = {"a",
                                                     "Z",
                                                     " ",
                                                     "/",
                                                     "\"",
                                                     "\\",
                                                     "\n",
                                                     "\r",
                                                     "\t",
                                                     std::string(1, '\0'),
                                                     "\x01",
                                                     "\x1b",
                                                     "\x1f",
                                                     "\x7f",
                                                     "\xC3\xA9",
                                                     "\xE2\x82\xAC",
                                                     "\xF0\x9F\x98\x80",
                                                     "\xEF\xBF\xBE",
                                                     "\xC3",
                                                     "\xE2\x82",
                                                     "\xF0\x9F",
                                                     "\x80",
                                                     "\xBF",
                                                     "\xC0\xAF",
                                                     "\xED\xA0\x80",
                                                     "\xF5",
                                                     "\xFF",
                                                     "]]>",
                                                     "<?",
                                                     "&",
                                                     "<",
                                                     ">"};
    return testing_support::random_bytes(random, kPieces);
}

TEST(JsonReportProperty, EveryLineIsValidJsonThatReadsBackAsTheLossyText) {
    std::mt19937 random(20261215);
    std::vector<std::string> writes;
    JsonReport report(std::make_unique<RecordingStream>(writes), true);
    for (int iteration = 0; iteration < 2000; ++iteration) {
        TestEntry entry = entry_in_golden_vell(bytes_for_json_escaper(random));
        entry.ignore_message = bytes_for_json_escaper(random);
        entry.source_file = bytes_for_json_escaper(random);
        const std::string message = bytes_for_json_escaper(random);
        const std::string captured = bytes_for_json_escaper(random);
        // Empties the vector in place, which the stream still refers to, so the indexes below
        // start from 0 in each iteration: listed, started, failed, ignored.
        writes.clear();
        ASSERT_TRUE(report.test_listed({entry, "test"}));
        ASSERT_TRUE(report.test_started({entry}));
        ASSERT_TRUE(report.test_finished({.entry = entry,
                                          .outcome = TestOutcome::failed_with_message(message),
                                          .elapsed = 1ms,
                                          .captured = make_captured_output(captured)}));
        ASSERT_TRUE(report.test_finished({.entry = entry, .outcome = TestOutcome::ignored()}));
        // Fatal on purpose: the indexing below needs all four lines, and the count shows that each
        // event went out as one write.
        ASSERT_EQ(writes.size(), 4u);
        for (const auto& line : writes) {
            const auto members = JsonLineReader::read(line);
            ASSERT_TRUE(members) << line;
            // The report replaces invalid bytes, so what reads back is compared with the lossy
            // decoding and not with the raw name.
            EXPECT_EQ(members->at("name"), platform::decode_utf8_lossy(entry.name));
        }
        // Dereferenced without a check because the loop above has already stopped the test at any
        // line that does not parse.
        const auto listed = *JsonLineReader::read(writes[0]);
        EXPECT_EQ(listed.at("ignore_message"), platform::decode_utf8_lossy(*entry.ignore_message));
        EXPECT_EQ(listed.at("source_path"), platform::decode_utf8_lossy(entry.source_file));
        const auto failed = *JsonLineReader::read(writes[2]);
        EXPECT_EQ(failed.at("message"), platform::decode_utf8_lossy(message));
        EXPECT_EQ(failed.count("stdout"), captured.empty() ? 0u : 1u);
        if (!captured.empty()) {
            EXPECT_EQ(failed.at("stdout"), platform::decode_utf8_lossy(captured));
        }
    }
}

}  // namespace
}  // namespace golden
