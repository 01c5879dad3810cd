/*
 * Reads a golden file into either a value or two texts that say why there is none. For an exit
 * code, reading, the UTF-8 check and parsing follow one another, and the first to fail decides
 * both texts. Standard output only has to be readable, and its bytes are kept untouched. The
 * file's contents go into the hint's words alone, never into the report's message.
 */
#include "harness/golden_expectations.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "harness/expected_success.h"
#include "harness/failure_hint.h"
#include "harness/golden_exit_code.h"
#include "harness/project_paths.h"
#include "harness/unified_diff.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/utf8.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

template <typename Value>
GoldenValue<Value> unreadable(const fs::path& path, const platform::IoError& error) {
    // The report's message keeps the system's error in both cases; only the hint puts plain words
    // in its place for a missing file.
    const std::string trouble =
        error.kind() == platform::ErrorKind::NotFound ? "does not exist" : "cannot be read: " + error.message();
    return {path, std::nullopt, "Failed to read " + display_text(path) + ": " + error.message(), trouble};
}

std::string parse_int_diagnostic(ParseIntErrorKind kind) {
    // The kind is the index into this array, so the names must stand in the order of
    // ParseIntErrorKind.
    constexpr std::array<std::string_view, 4> kNames = {"Empty", "InvalidDigit", "PosOverflow", "NegOverflow"};
    return "ParseIntError { kind: " + std::string(kNames[static_cast<std::size_t>(kind)]) + " }";
}

// Bytes escaped as the diff escapes a line, with their line feeds as "\n" and a byte order mark,
// which no terminal shows, as "\u{feff}".
std::string shown_text(std::string_view bytes) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::string shown;
    // The <= lets the rest after the last line feed have its pass, even when it is empty. "0 1\n"
    // has size 4: the first pass stops at the feed at 3, the second starts at 4 with nothing left,
    // and line_start becomes 5.
    for (std::size_t line_start = 0; line_start <= bytes.size();) {
        const std::size_t feed = std::min(bytes.find('\n', line_start), bytes.size());
        shown += escape_for_display(bytes.substr(line_start, feed - line_start));
        if (feed < bytes.size()) {
            shown += "\\n";
        }
        line_start = feed + 1;
    }
    for (std::size_t at = shown.find(kByteOrderMark); at != std::string::npos; at = shown.find(kByteOrderMark, at)) {
        shown.replace(at, kByteOrderMark.size(), "\\u{feff}");
    }
    return shown;
}

// What the file holds, shown as a stream of the tool is: a long file by its start and end.
std::string holding(std::string_view bytes) {
    const StreamExcerpt excerpt = stream_excerpt(bytes);
    if (excerpt.left_out == 0) {
        return "holds \"" + shown_text(bytes) + "\"";
    }
    return "holds \"" + shown_text(excerpt.head) + "\" ... " + std::to_string(excerpt.left_out) +
           " bytes left out ... \"" + shown_text(excerpt.tail) + "\"";
}

}  // namespace

GoldenValue<int> expected_exit(const fs::path& golden_dir, std::string_view key) {
    const fs::path path = golden_dir / (std::string(key) + ".exitcode");
    platform::Result<std::string> bytes = platform::read_file(path);
    if (!bytes) {
        return unreadable<int>(path, bytes.error());
    }
    const std::string& text = bytes.value();
    // This has to come before parsing, since trim_white_space decodes UTF-8 sequences at both ends
    // of the text.
    if (!platform::is_valid_utf8(text)) {
        const auto error =
            platform::IoError::with_text(platform::ErrorKind::InvalidData, "stream did not contain valid UTF-8");
        return {path, std::nullopt, "Failed to read " + display_text(path) + ": " + error.message(),
                holding(text) + ", which is not UTF-8 text"};
    }
    const ParsedExitCode parsed = parse_exit_code_text(text);
    // From "0 1\n" the trim leaves "0 1", whose inner blank gives InvalidDigit.
    if (parsed.error) {
        return {path, std::nullopt, unexpected_error_text(parse_int_diagnostic(*parsed.error)),
                holding(text) + ", which is not an exit code"};
    }
    return {path, parsed.value, {}, {}};
}

GoldenValue<std::string> expected_stdout(const fs::path& golden_dir, std::string_view key) {
    const fs::path path = golden_dir / (std::string(key) + ".stdout");
    platform::Result<std::string> bytes = platform::read_file(path);
    if (!bytes) {
        return unreadable<std::string>(path, bytes.error());
    }
    return {path, std::move(bytes).value(), {}, {}};
}

}  // namespace golden
