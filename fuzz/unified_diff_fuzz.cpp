// The unified diff of two texts, checked by applying it: the diff is plain one-line-per-entry
// UTF-8 text, its hunk headers count the lines that follow, and its context and removed lines,
// read back through the escapes, are the old text's lines at the stated places, so that replacing
// them with the context and added lines turns the old text into the new one. Equal texts give no
// diff. The first input byte chooses where the rest splits into the two texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "harness/unified_diff.h"

using namespace golden;
using namespace golden::fuzzing;

namespace {

// Each line keeps its line feed, so joining the lines gives the text back: "a\nb" becomes "a\n"
// and "b", and an empty text has no lines.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

// Gives -1 for anything but a digit or a lower-case letter, so an escape written in capitals
// breaks the property.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The bytes an escaped display line stands for.
std::string unescape(std::string_view shown) {
    std::string bytes;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        if (shown[at] != '\\') {
            bytes += shown[at];
            continue;
        }
        FUZZ_CHECK(at + 1 < shown.size());
        const char kind = shown[++at];
        if (kind == '\\') {
            bytes += '\\';
        } else if (kind == 't') {
            bytes += '\t';
        } else if (kind == 'r') {
            bytes += '\r';
        } else if (kind == 'x') {
            // The bounds test comes first so that both digits can be read; "\x1b" gives 1 * 16 +
            // 11 = 27.
            FUZZ_CHECK(at + 2 < shown.size() && hex_value(shown[at + 1]) >= 0 && hex_value(shown[at + 2]) >= 0);
            bytes += static_cast<char>(hex_value(shown[at + 1]) * 16 + hex_value(shown[at + 2]));
            at += 2;
        } else {
            FUZZ_CHECK(kind == 'u' && at + 1 < shown.size() && shown[at + 1] == '{');
            const std::size_t close = shown.find('}', at);
            FUZZ_CHECK(close != std::string_view::npos);
            // Here `at` is on the 'u', so the digits start two further on and end before the
            // brace.
            const unsigned long code =
                std::strtoul(std::string(shown.substr(at + 2, close - at - 2)).c_str(), nullptr, 16);
            // Only U+0080 to U+009F may be written this way; text that strtoul cannot read gives 0
            // and fails here too.
            FUZZ_CHECK(code >= 0x80 && code <= 0x9F);
            bytes += utf8_of(static_cast<char32_t>(code));
            at = close;
        }
    }
    return bytes;
}

// "-12,3" or "+4" after the mark: the first line (1-based; the line before when count is 0) and the count.
std::pair<std::size_t, std::size_t> read_range(std::string_view text) {
    const std::size_t comma = text.find(',');
    const std::size_t first = std::strtoul(std::string(text.substr(0, comma)).c_str(), nullptr, 10);
    const std::size_t count =
        comma == std::string_view::npos ? 1 : std::strtoul(std::string(text.substr(comma + 1)).c_str(), nullptr, 10);
    return {count == 0 ? first : first - 1, count};
}

// Rebuilds the new text: old lines between hunks are copied, and those within a hunk are checked
// against it. `old_at` is the next old line not yet used.
std::string apply_diff(const std::vector<std::string>& diff_lines, const std::vector<std::string>& old_lines) {
    std::string result;
    std::size_t old_at = 0;
    // The first two lines name the files and are checked by the caller.
    std::size_t entry = 2;
    while (entry < diff_lines.size()) {
        const std::string& header = diff_lines[entry++];
        FUZZ_CHECK(header.starts_with("@@ -") && header.ends_with(" @@\n"));
        const std::size_t plus = header.find(" +");
        // In "@@ -12,3 +12,4 @@\n" `plus` is 8, which leaves "12,3" here and "12,4" below, once
        // the closing " @@\n" is cut off.
        const auto [old_first, old_count] = read_range(std::string_view(header).substr(4, plus - 4));
        const auto [new_first, new_count] =
            read_range(std::string_view(header).substr(plus + 2, header.size() - 4 - (plus + 2)));
        // Hunks must come in order and may not overlap.
        FUZZ_CHECK(old_first >= old_at);
        for (; old_at < old_first; ++old_at) {
            result += old_lines[old_at];
        }
        // The lines rebuilt so far must be as many as the header places before the hunk in the new
        // text.
        FUZZ_CHECK(new_first == lines_of(result).size());
        std::size_t old_seen = 0;
        std::size_t new_seen = 0;
        while (entry < diff_lines.size() && !diff_lines[entry].starts_with("@@")) {
            const std::string& line = diff_lines[entry++];
            FUZZ_CHECK(line.size() >= 2 && line.back() == '\n');
            std::string bytes = unescape(std::string_view(line).substr(1, line.size() - 2));
            // This marker belongs to the line just read, whose own feed is then only the diff's
            // and not the text's.
            const bool no_feed = entry < diff_lines.size() && diff_lines[entry] == "\\ No newline at end of file\n";
            if (no_feed) {
                ++entry;
            } else {
                bytes += '\n';
            }
            FUZZ_CHECK(line[0] == ' ' || line[0] == '-' || line[0] == '+');
            // A context line passes both this test and the next, so it uses up an old line and
            // also goes into the result.
            if (line[0] != '+') {
                FUZZ_CHECK(old_at < old_lines.size() && old_lines[old_at] == bytes);
                ++old_at;
                ++old_seen;
            }
            if (line[0] != '-') {
                result += bytes;
                ++new_seen;
            }
        }
        FUZZ_CHECK(old_seen == old_count && new_seen == new_count);
    }
    for (; old_at < old_lines.size(); ++old_at) {
        result += old_lines[old_at];
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    // Multiplying before dividing keeps the proportion: with 100 bytes left, a first byte of 51
    // splits at 20, 0 makes the old text empty and 255 the new one.
    const std::size_t split = rest.size() * data[0] / 255;
    const std::string_view old_text = rest.substr(0, split);
    const std::string_view new_text = rest.substr(split);

    const std::string diff = unified_diff(old_text, new_text, "old", "new");
    if (old_text == new_text) {
        FUZZ_CHECK(diff.empty());
        return 0;
    }
    // This holds for any input bytes, so those that are not UTF-8 must come out escaped.
    FUZZ_CHECK(strict_code_points(diff).has_value());
    for (const char c : diff) {
        // Tabs and carriage returns must be escaped as well; the cast keeps bytes from 0x80 up
        // from comparing as negative where char is signed.
        FUZZ_CHECK(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
        FUZZ_CHECK(c != 0x7F);
    }
    const std::vector<std::string> diff_lines = lines_of(diff);
    // Texts that differ need at least one hunk after the two file lines.
    FUZZ_CHECK(diff_lines.size() >= 3 && diff_lines[0] == "--- old\n" && diff_lines[1] == "+++ new\n");
    FUZZ_CHECK(apply_diff(diff_lines, lines_of(old_text)) == new_text);
    return 0;
}
