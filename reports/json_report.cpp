/*
 * Writes each event of a listing or a run to the sink as one JSON object on a line of its own. A
 * handler chains members onto a JsonLine in the order they are to appear, and finish hands over
 * the text for a single write. Only a finished test with a very large output departs from this:
 * its line goes out in several writes, which must follow each other with nothing in between. Apart
 * from the sink, the report keeps only the flag for showing the output of passed tests.
 */
#include "reports/json_report.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/json_string.h"

namespace golden {
namespace {

// A test's output above this size goes out apart from its line, escaped into the sink slice by
// slice, so that an output of hundreds of megabytes is never copied whole; a line that long can
// reach no reader in one piece anyway.
constexpr std::size_t kStreamedOutputSize = 1 << 20;

// "{ " + members joined by ", " + " }\n", built in one buffer so the line goes out in one write,
// unless a text member's value goes out apart (open_text).
class JsonLine {
public:
    // Only the value is escaped. The key is copied as it stands, so it has to be a plain word that
    // needs no escaping.
    JsonLine& text(std::string_view key, std::string_view value) {
        begin_member(key);
        line_ += '"';
        platform::append_json_escaped(line_, value);
        line_ += '"';
        return *this;
    }
    // Fixed words of the format itself (types, events, verdicts): never need escaping.
    JsonLine& word(std::string_view key, std::string_view value) {
        begin_member(key);
        line_ += '"';
        line_ += value;
        line_ += '"';
        return *this;
    }
    // The largest 64-bit value has 20 digits, so the 24 characters always suffice and the
    // conversion's error code need not be looked at.
    JsonLine& number(std::string_view key, std::uint64_t value) {
        std::array<char, 24> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        return bare(key, std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
    }
    JsonLine& boolean(std::string_view key, bool value) { return bare(key, value ? "true" : "false"); }
    // Written as a JSON number, without quotes: 250 ms becomes 0.25.
    JsonLine& seconds(std::string_view key, Duration value) { return bare(key, format_seconds(value)); }

    // The line so far, ending with the opening quote of a text member whose value the caller
    // writes apart; the line goes on with the value's closing quote.
    std::string open_text(std::string_view key) {
        begin_member(key);
        line_ += '"';
        // The lone quote left behind closes the value written apart. It also keeps the line
        // non-empty, so the next member starts with a comma and not with a second opening brace.
        return std::exchange(line_, std::string(1, '"'));
    }
    // Moves the text out, so it is the last call on a line. At least one member must come first,
    // since begin_member is what writes the opening brace.
    std::string finish() {
        line_ += " }\n";
        return std::move(line_);
    }

private:
    // The value goes in without quotes or escaping, so it must already be a valid JSON number or
    // literal.
    JsonLine& bare(std::string_view key, std::string_view value) {
        begin_member(key);
        line_ += value;
        return *this;
    }
    // An empty buffer marks the first member: that one begins with the brace, later ones with a
    // comma. No other state records where the line stands.
    void begin_member(std::string_view key) {
        line_ += line_.empty() ? "{ \"" : ", \"";
        line_ += key;
        line_ += "\": ";
    }

    std::string line_;
};

// The three failing kinds share one word; add_outcome_detail adds what tells them apart. The
// switch has no default, so a compiler that warns about unhandled kinds can point here when one is
// added.
std::string_view finished_event(TestOutcome::Kind kind) {
    switch (kind) {
        case TestOutcome::Kind::Ok:
            return "ok";
        case TestOutcome::Kind::Ignored:
            return "ignored";
        case TestOutcome::Kind::Failed:
        case TestOutcome::Kind::FailedWithMessage:
        case TestOutcome::Kind::TimeLimitExceeded:
            break;
    }
    return "failed";
}

// Adds one member at most. Messages are free text and get escaped, while the time limit's reason
// is a fixed word. A plain failure adds nothing here.
void add_outcome_detail(JsonLine& line, const TestEntry& entry, const TestOutcome& outcome) {
    switch (outcome.kind) {
        case TestOutcome::Kind::FailedWithMessage:
            line.text("message", outcome.message);
            return;
        case TestOutcome::Kind::TimeLimitExceeded:
            line.word("reason", "time limit exceeded");
            return;
        case TestOutcome::Kind::Ignored:
            // Without a message the member is omitted, whereas test_listed writes it for every
            // test.
            if (entry.ignore_message) {
                line.text("message", *entry.ignore_message);
            }
            return;
        case TestOutcome::Kind::Ok:
        case TestOutcome::Kind::Failed:
            return;
    }
}

}  // namespace

// Splits off the whole seconds and adds the rest as a fraction, counting in nanoseconds: 1500 ms
// gives 1 and 500000000, hence "1.5". Zero gives "0", with no decimal point. The time column of
// the step summary uses the same text.
std::string format_seconds(Duration duration) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto nanos = (duration - whole).count();
    const double seconds = static_cast<double>(whole.count()) + static_cast<double>(nanos) / 1e9;
    // Without a precision, fixed notation gives the shortest round-trip digits, written out in
    // full. Durations stay within about 9.3e9 s, so 64 characters are plenty.
    std::array<char, 64> text{};
    // Fixed notation rules out an exponent, so one nanosecond reads 0.000000001.
    const auto end = std::to_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed).ptr;
    return std::string(text.data(), end);
}

JsonReport::JsonReport(std::unique_ptr<OutputStream> out, bool show_output)
    : sink_(std::move(out)), show_output_(show_output) {}

platform::Status JsonReport::listing_started(const ListingStarted&) {
    return sink_.write_plain(JsonLine().word("type", "suite").word("event", "discovery").finish());
}

platform::Status JsonReport::test_listed(const TestListed& event) {
    const TestEntry& entry = event.entry;
    // Stands in when a test has no ignore message, so that every discovered line has the same
    // members.
    const std::string_view no_message;
    return sink_.write_plain(JsonLine()
                                 .text("type", event.kind)
                                 .word("event", "discovered")
                                 .text("name", entry.name)
                                 .boolean("ignore", entry.ignore)
                                 .text("ignore_message", entry.ignore_message ? *entry.ignore_message : no_message)
                                 .text("source_path", entry.source_file)
                                 .number("start_line", entry.start_line)
                                 .number("start_col", entry.start_col)
                                 .number("end_line", entry.end_line)
                                 .number("end_col", entry.end_col)
                                 .finish());
}

// The total is the sum of tests and benchmarks. Ignored entries are reported beside it and are not
// added.
platform::Status JsonReport::listing_finished(const ListingFinished& event) {
    const ListingCounts& counts = event.counts;
    return sink_.write_plain(JsonLine()
                                 .word("type", "suite")
                                 .word("event", "completed")
                                 .number("tests", counts.tests)
                                 .number("benchmarks", counts.benchmarks)
                                 .number("total", counts.tests + counts.benchmarks)
                                 .number("ignored", counts.ignored)
                                 .finish());
}

platform::Status JsonReport::run_started(const RunStarted& event) {
    JsonLine line;
    line.word("type", "suite").word("event", "started").number("test_count", event.test_count);
    // Tests whether there is a seed, not its value, so a seed of 0 is still written.
    if (event.shuffle_seed) {
        line.number("shuffle_seed", *event.shuffle_seed);
    }
    return sink_.write_plain(line.finish());
}

platform::Status JsonReport::test_started(const TestStarted& event) {
    return sink_.write_plain(
        JsonLine().word("type", "test").word("event", "started").text("name", event.entry.name).finish());
}

// This line is a notice and not a result: the test's own result line comes from test_finished. A
// test that failed by its time limit is reported there as "failed" with a reason.
platform::Status JsonReport::test_long_running(const TestLongRunning& event) {
    return sink_.write_plain(
        JsonLine().word("type", "test").word("event", "timeout").text("name", event.entry.name).finish());
}

// The members come in a fixed order: name, event, time when known, output, then the message or
// reason.
platform::Status JsonReport::test_finished(const TestFinished& event) {
    const TestOutcome& outcome = event.outcome;
    JsonLine line;
    line.word("type", "test").text("name", event.entry.name).word("event", finished_event(outcome.kind));
    if (event.elapsed) {
        line.seconds("exec_time", *event.elapsed);
    }
    // The event has to carry a captured output even when the test printed nothing, as it is
    // dereferenced before the check for empty.
    const CapturedText& captured = *event.captured;
    // A passed test's output appears only on request; for any other outcome it is written whenever
    // there is some.
    if (!captured.empty() && (outcome.kind != TestOutcome::Kind::Ok || show_output_)) {
        // An output of exactly 1048576 bytes still goes into the line; one byte more is streamed.
        if (captured.size() <= kStreamedOutputSize) {
            line.text("stdout", captured.text());
        } else {
            // The start of the line, up to the opening quote, must reach the sink before the first
            // slice of the value.
            GOLDEN_TRY(sink_.write_plain(line.open_text("stdout")));
            const auto write_escaped = [this](std::string_view piece) {
                // Each piece is escaped on its own and passed on slice by slice, so the escaped
                // output is never gathered in one string.
                return platform::write_json_escaped(
                    piece, [this](std::string_view slice) { return sink_.write_plain(slice); });
            };
            GOLDEN_TRY(captured.write_whole_sequences(write_escaped));
        }
    }
    // Works the same after a streamed output, when the line holds only the closing quote. A plain
    // failure then ends with the quote, a space, the brace and the line feed.
    add_outcome_detail(line, event.entry, outcome);
    return sink_.write_plain(line.finish());
}

// The verdict comes from the summary, not from results seen here. The time is always written,
// unlike a single test's, which may be absent.
platform::Status JsonReport::run_finished(const RunFinished& event) {
    const RunSummary& summary = event.summary;
    return sink_.write_plain(JsonLine()
                                 .word("type", "suite")
                                 .word("event", summary.verdict() ? "ok" : "failed")
                                 .number("passed", summary.passed)
                                 .number("failed", summary.failed)
                                 .number("ignored", summary.ignored)
                                 .number("measured", summary.measured)
                                 .number("filtered_out", summary.filtered_out)
                                 .seconds("exec_time", summary.run_time)
                                 .finish());
}

}  // namespace golden
