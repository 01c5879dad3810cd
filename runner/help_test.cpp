/*
 * Pins down, character by character, the help text that help_text builds and the line folding that
 * wrap_description does. The expected text is held as two literals, an options part and a fixed
 * part; the first tests put a usage line in front and compare the result. Option names and
 * descriptions are written out again here instead of being read from kOptionTable, so a changed
 * row in that table fails the tests until the literal is changed too. The last test checks the
 * folding rules on small inputs, where the 24-column indent and the 54-column width can be counted
 * by hand.
 */
#include "runner/help.h"

#include <gtest/gtest.h>

#include <string>

namespace golden {
namespace {

// One-letter names come after 4 spaces, long names after 8, and descriptions after 24 characters.
// A name that leaves no room gets a line of its own: `--ignored` ends at 8 + 9 = 17 and is padded,
// while `--include-ignored` ends at 8 + 17 = 25 and pushes its description down. Such a name is
// followed by a space when it has no hint, and that space is part of the expected output. There is
// no entry for `nocapture`, because the table marks it hidden.
const std::string kOptionsPart =
    "Options:\n"
    "        --include-ignored \n"
    "                        Run ignored and not ignored tests\n"
    "        --ignored       Run only ignored tests\n"
    "        --force-run-in-process \n"
    "                        Forces tests to run in-process when a failing check\n"
    "                        aborts the process\n"
    "        --exclude-should-panic \n"
    "                        Excludes tests marked as `GOLDEN_EXPECT_FAILURE`\n"
    "        --test          Run tests and not benchmarks\n"
    "        --bench         Run benchmarks instead of tests\n"
    "        --list          List all tests and benchmarks\n"
    "        --fail-fast     Don't start new tests after the first failure\n"
    "    -h, --help          Display this message\n"
    "        --logfile PATH  Write logs to the specified file (deprecated)\n"
    "        --no-capture    don't capture stdout/stderr of each task, allow\n"
    "                        printing directly\n"
    "        --test-threads n_threads\n"
    "                        Number of threads used for running tests in parallel\n"
    "        --skip FILTER   Skip tests whose names contain FILTER (this flag can\n"
    "                        be used multiple times)\n"
    "    -q, --quiet         Display one character per test instead of one line.\n"
    "                        Alias to --format=terse\n"
    "        --exact         Exactly match filters rather than by substring\n"
    "        --color auto|always|never\n"
    "                        Configure coloring of output:\n"
    "                        auto = colorize if stdout is a tty and tests are run\n"
    "                        on serially (default);\n"
    "                        always = always colorize output;\n"
    "                        never = never colorize output;\n"
    "        --format pretty|terse|json|junit\n"
    "                        Configure formatting of output:\n"
    "                        pretty = Print verbose output;\n"
    "                        terse = Display one character per test;\n"
    "                        json = Output a json document;\n"
    "                        junit = Output a JUnit document\n"
    "        --show-output   Show captured stdout of successful tests\n"
    "    -Z unstable-options Enable flags reserved for development builds:\n"
    "                        unstable-options = Allow use of experimental features\n"
    "        --report-time   Show execution time of each test.\n"
    "                        Threshold values for colorized output can be\n"
    "                        configured via\n"
    "                        `GOLDEN_TIME_UNIT`, `GOLDEN_TIME_INTEGRATION` and\n"
    "                        `GOLDEN_TIME_DOCTEST` environment variables.\n"
    "                        Expected format of environment variable is\n"
    "                        `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "                        Durations must be specified in milliseconds, e.g.\n"
    "                        `500,2000` means that the warn time\n"
    "                        is 0.5 seconds, and the critical time is 2 seconds.\n"
    "                        Not available for --format=terse\n"
    "        --ensure-time   Treat excess of the test execution time limit as\n"
    "                        error.\n"
    "                        Threshold values for this option can be configured via\n"
    "                        `GOLDEN_TIME_UNIT`, `GOLDEN_TIME_INTEGRATION` and\n"
    "                        `GOLDEN_TIME_DOCTEST` environment variables.\n"
    "                        Expected format of environment variable is\n"
    "                        `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "                        `CRITICAL_TIME` here means the limit that should not\n"
    "                        be exceeded by test.\n"
    "        --shuffle       Run tests in random order\n"
    "        --shuffle-seed SEED\n"
    "                        Run tests in random order; seed the random number\n"
    "                        generator with SEED\n";

// The options part already ends in a newline, so the two newlines at the start give two blank
// lines before this paragraph. These lines do not follow the 54-column folding of the
// descriptions, and some are much wider.
const std::string kFixedPart =
    "\n"
    "\n"
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
    "Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n"
    "    `GOLDEN_CASE`           - Indicates a function is a test to be run. This function\n"
    "                              takes no arguments.\n"
    "    `GOLDEN_BENCH`          - Indicates a function is a benchmark to be run. This\n"
    "                              function takes one argument (golden::Bencher&).\n"
    "    `GOLDEN_EXPECT_FAILURE` - This function (also labeled with `GOLDEN_CASE`) will only pass if\n"
    "                              the code fails (a failed check or a thrown CaseFailure)\n"
    "                              A message may be provided, which the failure string must\n"
    "                              contain: GOLDEN_EXPECT_FAILURE(\"foo\").\n"
    "    `GOLDEN_IGNORE`         - When applied to a function which is already attributed as a\n"
    "                              test, then the test runner will ignore these tests during\n"
    "                              normal test runs. Running with --ignored or --include-ignored will run\n"
    "                              these tests.\n";

// Comparing everything at once also covers the order of the rows, the blank line after the usage
// line and the final newline.
TEST(HelpText, IsTheWholeTextForTheSuite) {
    EXPECT_EQ(help_text("golden_vell"),
              "Usage: golden_vell [OPTIONS] [FILTERS...]\n"
              "\n" +
                  kOptionsPart + kFixedPart);
}

// The program name goes into the usage line unchanged: no directory or `.exe` is removed, and a
// name with a space gets no quotes.
TEST(HelpText, UsageLineNamesTheProgramAsGiven) {
    EXPECT_EQ(help_text("..."), "Usage: ... [OPTIONS] [FILTERS...]\n\n" + kOptionsPart + kFixedPart);
    const std::string windows_style = help_text("C:\\tools\\golden vell.exe");
    // Cuts at the first newline so that only the usage line is compared; the check before it
    // already covers the text below.
    EXPECT_EQ(windows_style.substr(0, windows_style.find('\n')),
              "Usage: C:\\tools\\golden vell.exe [OPTIONS] [FILTERS...]");
}

// Spaces and tabs between words become one space, a run of newlines becomes one line break, and
// words are added while the line stays within 54 columns. In the options text, `Threshold values
// for colorized output can be` takes 44 columns; 44 + 1 + 10 for `configured` would be 55, so that
// word moves down.
TEST(WrapDescription, FoldsWhiteSpaceAndPacksWordsIntoFiftyFourColumns) {
    // Continuation lines carry this indent and the first line does not. The indent is not counted
    // in the 54 columns.
    const std::string indent(24, ' ');
    const std::string fifty_four(54, 'a');
    const std::string fifty_five(55, 'b');
    EXPECT_EQ(wrap_description("  one   two\tthree  "), "one two three");
    EXPECT_EQ(wrap_description("first\n\n\nsecond"), "first\n" + indent + "second");
    // Input without words gives an empty string, with no line break or lone indent left over.
    EXPECT_EQ(wrap_description(""), "");
    EXPECT_EQ(wrap_description(" \n \n "), "");
    EXPECT_EQ(wrap_description(fifty_four), fifty_four);
    // The full line leaves no room, since 54 + 1 + 1 = 56, so `x` moves down and the space before
    // it is dropped.
    EXPECT_EQ(wrap_description(fifty_four + " x"), fifty_four + "\n" + indent + "x");
    // A word longer than the width is not cut. It gets a line of its own, which neither neighbour
    // shares.
    EXPECT_EQ(wrap_description("x " + fifty_five + " y"), "x\n" + indent + fifty_five + "\n" + indent + "y");
    // 26 + 1 + 27 = 54 fits exactly; one more character does not.
    EXPECT_EQ(wrap_description(std::string(26, 'c') + " " + std::string(27, 'd')),
              std::string(26, 'c') + " " + std::string(27, 'd'));
    EXPECT_EQ(wrap_description(std::string(26, 'c') + " " + std::string(28, 'd')),
              std::string(26, 'c') + "\n" + indent + std::string(28, 'd'));
    // Widths are counted in characters: 27 two-byte letters are 27 columns.
    std::string wide;
    // Counted in bytes the line would be 26 + 1 + 54 = 81 and would be folded; counted in
    // characters it is 26 + 1 + 27 = 54 and stays whole.
    for (int i = 0; i < 27; ++i) {
        wide += "\xC3\xA9";
    }
    EXPECT_EQ(wrap_description(std::string(26, 'c') + " " + wide), std::string(26, 'c') + " " + wide);
}

}  // namespace
}  // namespace golden
