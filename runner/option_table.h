// The runner's options: one table read by both the command-line parser and the help text, so the
// two cannot drift apart. The order of the rows is the order of the help and the order in which
// repeated options are reported.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace golden {

struct OptionRow {
    char letter;                 // '\0' when the option has no one-letter name
    std::string_view long_name;  // empty when the option has only a letter
    bool takes_value;
    std::string_view hint;         // shown after the name in the help; empty for flags
    std::string_view description;  // source lines separated by '\n'; the help wraps them
    bool unstable;                 // accepted only with -Z unstable-options
    bool hidden;                   // parsed, but given no row in the help
};

// Names the rows of kOptionTable; the enumerators follow the table order exactly.
enum class OptionId : std::size_t {
    IncludeIgnored,
    Ignored,
    ForceRunInProcess,
    ExcludeShouldPanic,
    Test,
    Bench,
    List,
    FailFast,
    Help,
    Logfile,
    NoCapture,
    TestThreads,
    Skip,
    Quiet,
    Exact,
    Color,
    Format,
    ShowOutput,
    Unstable,
    ReportTime,
    EnsureTime,
    Shuffle,
    ShuffleSeed,
    NoCaptureAlias,
    Count
};

inline constexpr std::size_t kOptionCount = static_cast<std::size_t>(OptionId::Count);

inline constexpr std::array<OptionRow, kOptionCount> kOptionTable{{
    {'\0', "include-ignored", false, "", "Run ignored and not ignored tests", false, false},
    {'\0', "ignored", false, "", "Run only ignored tests", false, false},
    {'\0', "force-run-in-process", false, "", "Forces tests to run in-process when a failing check aborts the process",
     true, false},
    {'\0', "exclude-should-panic", false, "", "Excludes tests marked as `GOLDEN_EXPECT_FAILURE`", true, false},
    {'\0', "test", false, "", "Run tests and not benchmarks", false, false},
    {'\0', "bench", false, "", "Run benchmarks instead of tests", false, false},
    {'\0', "list", false, "", "List all tests and benchmarks", false, false},
    {'\0', "fail-fast", false, "", "Don't start new tests after the first failure", true, false},
    {'h', "help", false, "", "Display this message", false, false},
    {'\0', "logfile", true, "PATH", "Write logs to the specified file (deprecated)", false, false},
    {'\0', "no-capture", false, "", "don't capture stdout/stderr of each task, allow printing directly", false, false},
    {'\0', "test-threads", true, "n_threads", "Number of threads used for running tests in parallel", false, false},
    {'\0', "skip", true, "FILTER", "Skip tests whose names contain FILTER (this flag can be used multiple times)",
     false, false},
    {'q', "quiet", false, "", "Display one character per test instead of one line. Alias to --format=terse", false,
     false},
    {'\0', "exact", false, "", "Exactly match filters rather than by substring", false, false},
    {'\0', "color", true, "auto|always|never",
     "Configure coloring of output:\n"
     "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
     "always = always colorize output;\n"
     "never  = never colorize output;",
     false, false},
    {'\0', "format", true, "pretty|terse|json|junit",
     "Configure formatting of output:\n"
     "pretty = Print verbose output;\n"
     "terse  = Display one character per test;\n"
     "json   = Output a json document;\n"
     "junit  = Output a JUnit document",
     false, false},
    {'\0', "show-output", false, "", "Show captured stdout of successful tests", false, false},
    {'Z', "", true, "unstable-options",
     "Enable flags reserved for development builds:\n"
     "unstable-options = Allow use of experimental features",
     false, false},
    {'\0', "report-time", false, "",
     "Show execution time of each test.\n"
     "Threshold values for colorized output can be configured via\n"
     "`GOLDEN_TIME_UNIT`, `GOLDEN_TIME_INTEGRATION` and\n"
     "`GOLDEN_TIME_DOCTEST` environment variables.\n"
     "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
     "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
     "is 0.5 seconds, and the critical time is 2 seconds.\n"
     "Not available for --format=terse",
     true, false},
    {'\0', "ensure-time", false, "",
     "Treat excess of the test execution time limit as error.\n"
     "Threshold values for this option can be configured via\n"
     "`GOLDEN_TIME_UNIT`, `GOLDEN_TIME_INTEGRATION` and\n"
     "`GOLDEN_TIME_DOCTEST` environment variables.\n"
     "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
     "`CRITICAL_TIME` here means the limit that should not be exceeded by test.",
     true, false},
    {'\0', "shuffle", false, "", "Run tests in random order", true, false},
    {'\0', "shuffle-seed", true, "SEED", "Run tests in random order; seed the random number generator with SEED", true,
     false},
    {'\0', "nocapture", false, "", "", false, true},
}};

inline constexpr const OptionRow& table_row(OptionId id) { return kOptionTable[static_cast<std::size_t>(id)]; }

}  // namespace golden
