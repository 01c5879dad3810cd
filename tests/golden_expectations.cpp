/*
 * Looks up what a case expects in its golden files and ends the case at the caller's position when
 * a file cannot supply it. Both lookups build a path from the key and share one reader; output
 * stays raw bytes, while an exit code must pass a UTF-8 check and then the number parser.
 */
#include "tests/golden_expectations.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <utility>

#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/utf8.h"
#include "runner/failure_report.h"
#include "tests/expected_success.h"
#include "tests/golden_exit_code.h"
#include "tests/golden_orphans.h"
#include "tests/project_paths.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

std::string read_golden(const fs::path& path, const SourcePosition& at) {
    // Noted before the read, so that a file which proves missing or unreadable is noted too.
    note_golden_file_read(path);
    platform::Result<std::string> bytes = platform::read_file(path);
    if (!bytes) {
        fail_case("Failed to read " + display_text(path) + ": " + bytes.error().message(), at);
    }
    return std::move(bytes).value();
}

std::string read_golden_text(const fs::path& path, const SourcePosition& at) {
    std::string text = read_golden(path, at);
    if (!platform::is_valid_utf8(text)) {
        const auto error =
            platform::IoError::with_text(platform::ErrorKind::InvalidData, "stream did not contain valid UTF-8");
        fail_case("Failed to read " + display_text(path) + ": " + error.message(), at);
    }
    return text;
}

std::string parse_int_diagnostic(ParseIntErrorKind kind) {
    // Indexed by the enumerator's value: the order must match ParseIntErrorKind, and a value above
    // 3 would read past the end. Value 1 gives "ParseIntError { kind: InvalidDigit }".
    constexpr std::array<std::string_view, 4> kNames = {"Empty", "InvalidDigit", "PosOverflow", "NegOverflow"};
    return "ParseIntError { kind: " + std::string(kNames[static_cast<std::size_t>(kind)]) + " }";
}

int exit_code_from_text(std::string_view text, const SourcePosition& at) {
    const ParsedExitCode parsed = parse_exit_code_text(text);
    if (parsed.error) {
        fail_unexpectedly(parse_int_diagnostic(*parsed.error), at);
    }
    return parsed.value;
}

}  // namespace

int expected_exit(std::string_view key, const SourcePosition& at) {
    const std::string text = read_golden_text(golden_dir(at) / (std::string(key) + ".exitcode"), at);
    return exit_code_from_text(text, at);
}

// No UTF-8 check here: a tool's output may hold any bytes, and they are compared as they are.
std::string expected_stdout(std::string_view key, const SourcePosition& at) {
    return read_golden(golden_dir(at) / (std::string(key) + ".stdout"), at);
}

}  // namespace golden
