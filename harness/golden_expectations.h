// What the golden files in the golden folder expect of a run: {key}.exitcode and {key}.stdout,
// read when the check that needs them is judged. A file that cannot be read, or an exit code that
// is not a number, comes back as the message that the check's report gives instead, and a few
// words on the file for the hint.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace golden {

// What a golden file gave: its value, or why there is none.
template <typename Value>
struct GoldenValue {
    std::filesystem::path path;
    std::optional<Value> value;
    // Without a value: the report's message ("Failed to read {path}: {error}", or the unexpected
    // error naming the parse error), and what is wrong with the file, to follow its path in a
    // hint ("does not exist", "holds \"0 1\", which is not an exit code").
    std::string failure_message;
    std::string trouble;
};

// The number in {golden_dir}/{key}.exitcode: UTF-8 text, one decimal integer with any white space
// around it.
GoldenValue<int> expected_exit(const std::filesystem::path& golden_dir, std::string_view key);

// The bytes of {golden_dir}/{key}.stdout.
GoldenValue<std::string> expected_stdout(const std::filesystem::path& golden_dir, std::string_view key);

}  // namespace golden
