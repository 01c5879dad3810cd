// Turns the process arguments and the runner's environment variables into RunOptions.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/env.h"
#include "runner/options.h"
#include "runner/report_formats.h"

namespace golden {

// The help text has been written to standard output.
struct HelpPrinted {};
// The command line is bad; the entry prints "error: {message}" and exits with 101.
struct Invalid {
    std::string message;
};
struct Parsed {
    RunOptions options;
};
using ParseOutcome = std::variant<HelpPrinted, Invalid, Parsed>;

// `arguments` holds the invocation name first. Writes the help to standard output, and the
// --logfile deprecation warning to standard output (pretty, terse) or, with a line feed, to standard
// error (json, junit); a bad shuffle-seed or threshold variable is a fatal stop.
// `formats`: the formats that --format accepts.
ParseOutcome parse_command_line(const std::vector<std::string>& arguments, const FormatCatalog& formats,
                                const platform::EnvLookup& env = platform::process_environment());

}  // namespace golden
