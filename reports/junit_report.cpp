#include "reports/junit_report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/utf8.h"
#include "reports/json_report.h"

namespace golden {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The bytes as valid UTF-8: themselves when they already are, else their lossy decoding kept in
// `storage`.
std::string_view as_utf8(std::string_view bytes, std::string& storage) {
    if (platform::is_valid_utf8(bytes)) {
        return bytes;
    }
    storage = platform::decode_utf8_lossy(bytes);
    return storage;
}

// XML 1.0 cannot carry control characters other than tab, line feed and carriage return, nor
// U+FFFE and U+FFFF, not even as character references or inside CDATA. Returns the byte length of
// such a character at `at` in valid UTF-8 text, or 0 for a character XML can carry.
std::size_t forbidden_character_length(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20) {
        return byte == '\t' || byte == '\n' || byte == '\r' ? 0 : 1;
    }
    if (byte == 0xEF && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0xBF) {
        const auto last = static_cast<unsigned char>(text[at + 2]);
        if (last == 0xBE || last == 0xBF) {
            return 3;
        }
    }
    return 0;
}

// Marks the bytes that may start something other than plain text, so the scans below can copy
// the long plain runs between them in one piece.
constexpr std::array<bool, 256> special_bytes(std::string_view markup) {
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 0x20; ++byte) {
        table[byte] = byte != '\t' && byte != '\r';
    }
    table[0xEF] = true;
    for (const char c : markup) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}

constexpr auto kCdataSpecial = special_bytes("\n]<");
constexpr auto kAttributeSpecial = special_bytes("\n&<\"");

bool is_special(const std::array<bool, 256>& table, char c) { return table[static_cast<unsigned char>(c)]; }

bool continues_with(std::string_view text, std::size_t at, std::string_view what) {
    return text.size() - at >= what.size() && std::memcmp(text.data() + at, what.data(), what.size()) == 0;
}

// Whether none of the eight bytes at `at` can start markup, a line feed or a character XML cannot
// carry; lets the scan step over plain text a word at a time.
bool plain_word(std::string_view text, std::size_t at) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    if (text.size() - at < sizeof(std::uint64_t)) {
        return false;
    }
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    const auto has_byte_below = [&](std::uint64_t value, std::uint64_t limit) {
        return ((value - kOnes * limit) & ~value & kHighBits) != 0;
    };
    const auto has_byte = [&](std::uint64_t value) { return has_byte_below(word ^ (kOnes * value), 1); };
    return !(has_byte_below(word, 0x20) || has_byte(']') || has_byte('<') || has_byte(0xEF));
}

constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";

// The result of to_cdata as it grows. Captured output can be megabytes with markup every few
// bytes: pieces are copied into a buffer sized ahead, doubled when it runs out, and cut to length
// at the end, rather than appended one by one.
class CdataBuffer {
public:
    explicit CdataBuffer(std::size_t expected_size) : text_(expected_size, '\0') {}

    void operator()(std::string_view piece) {
        if (text_.size() - used_ < piece.size()) {
            text_.resize(std::max(2 * text_.size(), used_ + piece.size()));
        }
        std::memcpy(text_.data() + used_, piece.data(), piece.size());
        used_ += piece.size();
    }
    std::string finish() {
        text_.resize(used_);
        return std::move(text_);
    }

private:
    std::string text_;
    std::size_t used_ = 0;
};

// Gathers the small pieces of a document into writes of about 64 KiB to a sink; a piece that size
// or larger (one line of output can be hundreds of megabytes) goes out as it stands, never copied.
// A write that fails ends the writing: its error is kept, and later pieces are dropped.
class ChunkedSinkWriter {
public:
    explicit ChunkedSinkWriter(ReportSink& sink) : sink_(sink) {}

    void operator()(std::string_view piece) {
        if (piece.size() >= kChunkSize) {
            flush();
            write(piece);
            return;
        }
        pending_ += piece;
        if (pending_.size() >= kChunkSize) {
            flush();
        }
    }
    platform::Status finish() {
        flush();
        return status_;
    }
    const platform::Status& status() const { return status_; }

private:
    static constexpr std::size_t kChunkSize = 64 * 1024;

    void write(std::string_view bytes) {
        if (status_ && !bytes.empty()) {
            status_ = sink_.write_plain(bytes);
        }
    }
    void flush() {
        write(pending_);
        pending_.clear();
    }

    ReportSink& sink_;
    std::string pending_;
    platform::Status status_;
};

// Whether `rest`, the last bytes of a piece, may start markup or a character XML cannot carry
// that the next piece completes.
bool may_be_completed(std::string_view rest) {
    if (rest.size() >= 3) {
        return false;
    }
    for (const std::string_view whole : {std::string_view("]]>"), std::string_view("<?")}) {
        if (whole.substr(0, rest.size()) == rest) {
            return true;
        }
    }
    return false;
}

// Writes the CDATA form of valid UTF-8 text given in pieces through `put`, as the whole text would
// be written: what the next piece may complete is held back until it comes. A section is opened
// only when text arrives for it, so a line feed never leaves an empty section behind; the first
// and the last section are always written.
template <typename Put>
class CdataWriter {
public:
    explicit CdataWriter(Put& put) : put_(put) { put_(kCdataOpen); }

    void feed(std::string_view text) {
        if (held_.empty()) {
            scan(text, text.size(), false);
            return;
        }
        // Held bytes and three bytes after them hold any markup that starts among the held ones.
        constexpr std::size_t kLookahead = 3;
        if (text.size() <= kLookahead) {
            const std::string joined = std::exchange(held_, std::string()) + std::string(text);
            scan(joined, joined.size(), false);
            return;
        }
        const std::string joined = std::exchange(held_, std::string()) + std::string(text.substr(0, kLookahead));
        const std::size_t held_size = joined.size() - kLookahead;
        const std::size_t scanned = scan(joined, held_size, false);
        scan(text.substr(scanned - held_size), text.size() - (scanned - held_size), false);
    }

    void finish() {
        const std::string held = std::exchange(held_, std::string());
        scan(held, held.size(), true);
        if (!open_) {
            put_(kCdataOpen);
        }
        put_(kCdataClose);
    }

private:
    void put_text(std::string_view piece) {
        if (piece.empty()) {
            return;
        }
        if (!open_) {
            put_(kCdataOpen);
        }
        open_ = true;
        put_(piece);
    }

    // Writes the sections of `text` from its start until at least `stop`, and returns where it
    // stopped; unless `last`, bytes at the end that the next piece may complete are held back.
    std::size_t scan(std::string_view text, std::size_t stop, bool last) {
        std::size_t plain_from = 0;
        const auto replace = [&](std::size_t at, std::size_t length, std::string_view with) {
            put_text(text.substr(plain_from, at - plain_from));
            put_text(with);
            plain_from = at + length;
        };
        std::size_t at = 0;
        while (at < stop) {
            if (plain_word(text, at)) {
                at += sizeof(std::uint64_t);
            } else if (!is_special(kCdataSpecial, text[at])) {
                ++at;
            } else if (text[at] == '\n') {
                put_text(text.substr(plain_from, at - plain_from));
                if (open_) {
                    put_(kCdataClose);
                }
                put_("&#xA;");
                open_ = false;
                at = plain_from = at + 1;
            } else if (continues_with(text, at, "]]>")) {
                replace(at, 3, "]]]]><![CDATA[>");
                at = plain_from;
            } else if (continues_with(text, at, "<?")) {
                replace(at, 2, "<]]><![CDATA[?");
                at = plain_from;
            } else if (const auto length = forbidden_character_length(text, at)) {
                replace(at, length, kReplacementCharacter);
                at = plain_from;
            } else if (!last && may_be_completed(text.substr(at))) {
                held_.assign(text.substr(at));
                put_text(text.substr(plain_from, at - plain_from));
                return text.size();
            } else {
                ++at;
            }
        }
        put_text(text.substr(plain_from, at - plain_from));
        return at;
    }

    Put& put_;
    bool open_ = true;
    std::string held_;
};

std::string_view trim(std::string_view text) {
    constexpr std::string_view kWhitespace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

JunitClassAndName split_at_last(std::string_view name, std::string_view separator, std::string_view fallback_class,
                                bool trimmed) {
    const auto at = name.rfind(separator);
    if (at == std::string_view::npos) {
        return {std::string(fallback_class), std::string(name)};
    }
    const auto classname = name.substr(0, at);
    const auto rest = name.substr(at + separator.size());
    if (!trimmed) {
        return {std::string(classname), std::string(rest)};
    }
    return {std::string(trim(classname)), std::string(trim(rest))};
}

// The replacement for the character at `at` and its byte length, or an empty replacement when the
// character is copied unchanged.
std::pair<std::string_view, std::size_t> attribute_replacement(std::string_view text, std::size_t at) {
    switch (text[at]) {
        case '&':
            return {"&amp;", 1};
        case '<':
            return {"&lt;", 1};
        case '"':
            return {"&quot;", 1};
        case '\n':
            return {"&#xA;", 1};
        default:
            break;
    }
    const auto length = forbidden_character_length(text, at);
    return {length == 0 ? std::string_view() : kReplacementCharacter, length};
}

// The opening of one <testcase> element and, when it shows the test's output, its end after it.
struct TestCaseParts {
    std::string opening;
    bool shows_output = false;
    std::string closing;
};

TestCaseParts test_case_parts(const TestEntry& entry, const TestOutcome& outcome, Duration elapsed,
                              const CapturedText& captured, bool show_output) {
    const auto [classname, name] = junit_class_and_name(entry);
    std::string opening = "<testcase classname=\"" + xml_attribute_escape(classname) + "\" name=\"" +
                          xml_attribute_escape(name) + "\" time=\"" + format_seconds(elapsed) + "\"";
    constexpr std::string_view kOutputOpening = "<system-out>";
    constexpr std::string_view kClosing = "</system-out></testcase>";
    switch (outcome.kind) {
        case TestOutcome::Kind::Ok:
            if (!show_output || captured.empty()) {
                return {opening + "/>", false, {}};
            }
            return {opening + ">" + std::string(kOutputOpening), true, std::string(kClosing)};
        case TestOutcome::Kind::Failed:
            opening += "><failure type=\"assert\"/>";
            break;
        case TestOutcome::Kind::FailedWithMessage:
            opening += "><failure message=\"" + xml_attribute_escape(outcome.message) + "\" type=\"assert\"/>";
            break;
        case TestOutcome::Kind::TimeLimitExceeded:
            return {opening + "><failure type=\"timeout\"/></testcase>", false, {}};
        case TestOutcome::Kind::Ignored:
            break;
    }
    if (captured.empty()) {
        return {opening + "</testcase>", false, {}};
    }
    return {opening + std::string(kOutputOpening), true, std::string(kClosing)};
}

}  // namespace

JunitClassAndName junit_class_and_name(const TestEntry& entry) {
    switch (entry.test_type) {
        case TestType::integration_test:
            return {"integration", entry.name};
        case TestType::unit_test:
            return split_at_last(entry.name, "::", "unit", false);
        case TestType::doc_test:
            return split_at_last(entry.name, " - ", "doc", true);
        case TestType::unknown_test:
            break;
    }
    return {"unknown", entry.name};
}

std::string to_cdata(std::string_view output) {
    std::string storage;
    const std::string_view text = as_utf8(output, storage);
    // Room for the 17 bytes of markup that a line feed can cost, and a quarter more for the rest,
    // so that typical output never makes the buffer grow.
    const auto line_feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    CdataBuffer cdata(text.size() + 17 * line_feeds + text.size() / 4 + 64);
    CdataWriter<CdataBuffer> writer(cdata);
    writer.feed(text);
    writer.finish();
    return cdata.finish();
}

platform::Status write_as_cdata(ReportSink& sink, const CapturedText& output) {
    ChunkedSinkWriter writer(sink);
    CdataWriter<ChunkedSinkWriter> cdata(writer);
    // Decoded as UTF-8 piece by piece, no sequence split between two; the writing ends at the
    // sink's first failed write, which finish says.
    const platform::Status decoded = output.write_whole_sequences([&cdata, &writer](std::string_view piece) {
        std::string storage;
        cdata.feed(as_utf8(piece, storage));
        return writer.status();
    });
    if (decoded) {
        cdata.finish();
    }
    return writer.finish();
}

std::string xml_attribute_escape(std::string_view text_bytes) {
    std::string storage;
    const std::string_view text = as_utf8(text_bytes, storage);
    std::string out;
    out.reserve(text.size());
    std::size_t plain_from = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto [with, length] = is_special(kAttributeSpecial, text[at])
                                        ? attribute_replacement(text, at)
                                        : std::pair{std::string_view(), std::size_t{0}};
        if (with.empty()) {
            ++at;
            continue;
        }
        out.append(text, plain_from, at - plain_from);
        out += with;
        at = plain_from = at + length;
    }
    out.append(text, plain_from);
    return out;
}

JunitReport::JunitReport(std::unique_ptr<OutputStream> out, bool show_output)
    : sink_(std::move(out)), show_output_(show_output) {}

platform::Status JunitReport::run_started(const RunStarted&) {
    return sink_.write_plain("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

platform::Status JunitReport::test_finished(const TestFinished& event) {
    recorded_results_.push_back({event.entry, event.outcome, event.elapsed.value_or(Duration::zero()), event.captured});
    return {};
}

platform::Status JunitReport::run_finished(const RunFinished& event) {
    const RunSummary& summary = event.summary;
    // The document is one line, written in pieces: each output's character data goes out as it is
    // made, never gathered into the document whole.
    const std::string opening =
        "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
        std::to_string(summary.failed) + "\" tests=\"" + std::to_string(summary.total) + "\" skipped=\"" +
        std::to_string(summary.ignored) + "\" >";
    GOLDEN_TRY(sink_.write_plain(opening));
    for (const RecordedResult& result : recorded_results_) {
        // Ignored tests have no element: they only raise the skipped count.
        if (result.outcome.kind == TestOutcome::Kind::Ignored) {
            continue;
        }
        const TestCaseParts parts =
            test_case_parts(result.entry, result.outcome, result.elapsed, *result.captured, show_output_);
        GOLDEN_TRY(sink_.write_plain(parts.opening));
        if (parts.shows_output) {
            GOLDEN_TRY(write_as_cdata(sink_, *result.captured));
        }
        GOLDEN_TRY(sink_.write_plain(parts.closing));
    }
    return sink_.write_plain("<system-out/><system-err/></testsuite></testsuites>\n");
}

}  // namespace golden
