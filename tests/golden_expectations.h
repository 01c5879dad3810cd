// What the golden files under tests/golden/vell expect of a run: {key}.exitcode and {key}.stdout.
// A file that cannot be read, or an exit code that is not a number, ends the case at the case's
// call.
#pragma once

#include <string>
#include <string_view>

#include "runner/source_position.h"

namespace golden {

// The number in {key}.exitcode: UTF-8 text, one decimal integer with any white space around it.
int expected_exit(std::string_view key, const SourcePosition& at = SourcePosition::here());

// The bytes of {key}.stdout.
std::string expected_stdout(std::string_view key, const SourcePosition& at = SourcePosition::here());

}  // namespace golden
