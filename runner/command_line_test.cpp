/*
 * Tests the command-line parser from outside, through parse_command_line alone. Tables of command
 * lines are run with a FakeEnvironment in place of the process variables, and parse_capturing
 * collects what goes to standard output, so a case can check the outcome, the text printed and the
 * variables asked for. Accepted lines are compared with default options plus the changes a row
 * names; refused ones are compared with their exact message. Separate tests cover help, the
 * logfile warning, the moment each variable is read, the fatal stop on a bad seed variable, and
 * odd or very large input.
 */
#include "runner/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runner/help.h"

namespace golden {
namespace {

using Arguments = std::vector<std::string>;
using Environment = std::map<std::string, std::string, std::less<>>;

// A fixed environment that remembers which variables were asked for.
struct FakeEnvironment {
    // Variables not listed here read as unset, which differs from being set to an empty string.
    Environment values;
    // Names in the order of the lookups, unset ones and repeats included, so a test can check both
    // whether and when a variable was read.
    std::vector<std::string> asked;

    // The returned function holds a pointer to this object, so the object must stay in place and
    // outlive every parse that uses the function.
    platform::EnvLookup lookup() {
        return [this](std::string_view name) -> std::optional<std::string> {
            asked.emplace_back(name);
            const auto found = values.find(name);
            if (found == values.end()) {
                return std::nullopt;
            }
            return found->second;
        };
    }
    bool was_asked(std::string_view name) const { return std::find(asked.begin(), asked.end(), name) != asked.end(); }
};

// Puts an invocation name in front, since the parser skips the first element; without it the first
// option of a case would go unread.
Arguments with_program(Arguments arguments) {
    arguments.insert(arguments.begin(), "golden_vell");
    return arguments;
}

// The formats as the reports register them.
const FormatCatalog kFormats{
    {"pretty", false, false}, {"terse", false, false}, {"json", true, true}, {"junit", true, true}};

// Parses with standard output captured, so that nothing the parser writes reaches the test log.
struct CapturedParse {
    // Holds the result by value, so it stays usable after the arguments and the environment are
    // gone.
    ParseOutcome outcome;
    std::string output;
};

// Capturing ends before the result is returned, so a failing assertion in the caller cannot leave
// standard output redirected. Standard error is not captured here; a test that needs it must do so
// around this call.
CapturedParse parse_capturing(const Arguments& arguments, FakeEnvironment& environment) {
    testing::internal::CaptureStdout();
    ParseOutcome outcome = parse_command_line(arguments, kFormats, environment.lookup());
    std::string output = testing::internal::GetCapturedStdout();
    return {std::move(outcome), std::move(output)};
}

// Used in the assertion messages, so that a case with the wrong kind of outcome shows the parser's
// own message.
std::string describe(const ParseOutcome& outcome) {
    if (std::holds_alternative<HelpPrinted>(outcome)) {
        return "HelpPrinted";
    }
    if (const auto* invalid = std::get_if<Invalid>(&outcome)) {
        return "Invalid(" + invalid->message + ")";
    }
    return "Parsed";
}

// Compares field by field with EXPECT, so one run shows all the differences of a case. A field
// added to RunOptions needs a line here, or a wrong value in it goes unnoticed.
void expect_same_options(const RunOptions& actual, const RunOptions& expected) {
    EXPECT_EQ(actual.list, expected.list);
    EXPECT_EQ(actual.filters, expected.filters);
    EXPECT_EQ(actual.exact, expected.exact);
    EXPECT_EQ(actual.skip, expected.skip);
    EXPECT_EQ(actual.ignored_mode, expected.ignored_mode);
    EXPECT_EQ(actual.exclude_expected_failures, expected.exclude_expected_failures);
    EXPECT_EQ(actual.bench, expected.bench);
    EXPECT_EQ(actual.run_tests, expected.run_tests);
    EXPECT_EQ(actual.logfile, expected.logfile);
    EXPECT_EQ(actual.no_capture, expected.no_capture);
    EXPECT_EQ(actual.color, expected.color);
    EXPECT_EQ(actual.format, expected.format);
    EXPECT_EQ(actual.show_output, expected.show_output);
    EXPECT_EQ(actual.shuffle, expected.shuffle);
    EXPECT_EQ(actual.shuffle_seed, expected.shuffle_seed);
    EXPECT_EQ(actual.test_threads, expected.test_threads);
    // Only the presence of the limits is compared; their values are checked in
    // EnsureTimeReadsTheThresholdVariables.
    EXPECT_EQ(actual.time_limits.has_value(), expected.time_limits.has_value());
    EXPECT_EQ(actual.fail_fast, expected.fail_fast);
}

// The value is empty on purpose: setting the variable is enough, whatever it holds.
const Environment kPermission{{"GOLDEN_UNSTABLE", ""}};

// One accepted command line. The arguments leave out the invocation name, which the loop adds.
struct ParsedCase {
    Arguments arguments;
    Environment environment;
    // Names just what differs from a default RunOptions, so an empty function states that the line
    // changes nothing.
    std::function<void(RunOptions&)> expected_changes;  // applied to the defaults
};

// Each row must parse, give exactly the expected options and print nothing. That last rule keeps
// --logfile out of this table, since its warning goes to standard output; it has tests of its own.
TEST(ParseCommandLine, AcceptedCommandLinesGiveTheirOptions) {
    const std::vector<ParsedCase> cases = {
        {{}, {}, [](RunOptions&) {}},
        {{"--list"}, {}, [](RunOptions& o) { o.list = true; }},
        {{"--skip", "--list"}, {}, [](RunOptions& o) { o.skip = {"--list"}; }},
        {{"--skip", "a", "--skip", "b"},
         {},
         [](RunOptions& o) {
             // Repeated --skip options add up in the order typed.
             o.skip = {"a", "b"};
         }},
        {{"--skip=", "--skip=x=y"},
         {},
         [](RunOptions& o) {
             // An attached empty value is kept as a value, and only the first '=' separates it
             // from the name.
             o.skip = {"", "x=y"};
         }},
        {{"--", "--list"}, {}, [](RunOptions& o) { o.filters = {"--list"}; }},
        {{"a", "--", "b"},
         {},
         [](RunOptions& o) {
             // The separator itself is dropped, while the free arguments on both sides of it are
             // joined in order.
             o.filters = {"a", "b"};
         }},
        {{"a", "--exact", "b", "--", "--", "-q"},
         {},
         [](RunOptions& o) {
             // Options may stand between filters up to the first "--"; from there on even another
             // "--" and "-q" are filters, so the format stays at its default.
             o.filters = {"a", "b", "--", "-q"};
             o.exact = true;
         }},
        {{"-"}, {}, [](RunOptions& o) { o.filters = {"-"}; }},
        {{"-q"}, {}, [](RunOptions& o) { o.format = "terse"; }},
        {{"--q"}, {}, [](RunOptions& o) { o.format = "terse"; }},
        {{"--quiet"}, {}, [](RunOptions& o) { o.format = "terse"; }},
        {{"-q", "--format", "pretty"}, {}, [](RunOptions&) {}},
        {{"--format=terse"}, {}, [](RunOptions& o) { o.format = "terse"; }},
        {{"-Z", "unstable-options", "--format", "json"}, kPermission, [](RunOptions& o) { o.format = "json"; }},
        {{"-q", "-Zunstable-options", "--format=junit"}, kPermission, [](RunOptions& o) { o.format = "junit"; }},
        {{"--Z=unstable-options", "--shuffle"}, kPermission, [](RunOptions& o) { o.shuffle = true; }},
        {{"-Z", "unstable-options"},
         {{"GOLDEN_UNSTABLE", "0"}, {"GOLDEN_SHUFFLE", "1"}},
         [](RunOptions& o) { o.shuffle = true; }},
        {{"-Z", "unstable-options"}, {{"GOLDEN_UNSTABLE", ""}, {"GOLDEN_SHUFFLE", "0"}}, [](RunOptions&) {}},
        {{"-Z", "unstable-options", "--shuffle-seed", "+18446744073709551615"},
         kPermission,
         [](RunOptions& o) { o.shuffle_seed = UINT64_MAX; }},
        {{"-Z", "unstable-options"},
         {{"GOLDEN_UNSTABLE", "1"}, {"GOLDEN_SHUFFLE_SEED", "+42"}},
         [](RunOptions& o) { o.shuffle_seed = 42; }},
        {{"-Z", "unstable-options", "--shuffle-seed", "7"},
         {{"GOLDEN_UNSTABLE", "1"}, {"GOLDEN_SHUFFLE_SEED", "9"}},
         [](RunOptions& o) { o.shuffle_seed = 7; }},
        {{"-Z", "unstable-options", "--force-run-in-process", "--exclude-should-panic", "--fail-fast"},
         kPermission,
         [](RunOptions& o) {
             // --force-run-in-process is accepted next to these two flags but changes none of the
             // compared options.
             o.exclude_expected_failures = true;
             o.fail_fast = true;
         }},
        {{"-Z", "unstable-options", "--report-time"}, kPermission, [](RunOptions& o) { o.time_limits = TimeLimits{}; }},
        {{"--test-threads", "+4"}, {}, [](RunOptions& o) { o.test_threads = 4; }},
        {{"--test-threads=18446744073709551615"}, {}, [](RunOptions& o) { o.test_threads = SIZE_MAX; }},
        {{"--color", "always"}, {}, [](RunOptions& o) { o.color = ColorMode::Always; }},
        {{"--color=never"}, {}, [](RunOptions& o) { o.color = ColorMode::Never; }},
        {{"--color", "auto"}, {}, [](RunOptions&) {}},
        {{"--include-ignored"}, {}, [](RunOptions& o) { o.ignored_mode = IgnoredMode::Include; }},
        {{"--ignored"}, {}, [](RunOptions& o) { o.ignored_mode = IgnoredMode::Only; }},
        {{"--bench"},
         {},
         [](RunOptions& o) {
             o.bench = true;
             // Without --test, --bench turns the tests off. The next row adds --test and so
             // expects run_tests to keep its default.
             o.run_tests = false;
         }},
        {{"--test", "--bench"}, {}, [](RunOptions& o) { o.bench = true; }},
        {{"--test"}, {}, [](RunOptions&) {}},
        {{"--nocapture", "--no-capture"}, {}, [](RunOptions& o) { o.no_capture = true; }},
        {{"--nocapture"}, {{"GOLDEN_NOCAPTURE", "0"}}, [](RunOptions& o) { o.no_capture = true; }},
        {{}, {{"GOLDEN_NOCAPTURE", "0"}}, [](RunOptions&) {}},
        {{}, {{"GOLDEN_NOCAPTURE", ""}}, [](RunOptions& o) { o.no_capture = true; }},
        {{"--show-output", "--exact"},
         {},
         [](RunOptions& o) {
             o.show_output = true;
             o.exact = true;
         }},
        // Without the permission the shuffle variables are not looked at.
        {{}, {{"GOLDEN_SHUFFLE", "1"}, {"GOLDEN_SHUFFLE_SEED", "not a number"}}, [](RunOptions&) {}},
        // The thread-count variable belongs to the run, not to parsing.
        {{}, {{"GOLDEN_TEST_THREADS", "0"}}, [](RunOptions&) {}},
    };
    for (const ParsedCase& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        // A new environment for each row, so that neither values nor recorded lookups carry over.
        FakeEnvironment environment{test.environment, {}};
        const auto [outcome, output] = parse_capturing(with_program(test.arguments), environment);
        ASSERT_TRUE(std::holds_alternative<Parsed>(outcome)) << describe(outcome);
        // The expectation starts from the defaults and is then changed by the row, so an option
        // set by mistake shows up even in a row that does not mention it.
        RunOptions expected;
        test.expected_changes(expected);
        expect_same_options(std::get<Parsed>(outcome).options, expected);
        EXPECT_EQ(output, "");
    }
}

// One refused command line with the whole message expected, not a part of it.
struct InvalidCase {
    Arguments arguments;
    Environment environment;
    std::string message;
};

// The rows follow the parser's order of work: reading errors first, then the permission, then the
// values. Rows with two mistakes fix which one is reported, so a reordering of the checks shows up
// here.
TEST(ParseCommandLine, RefusedCommandLinesGiveTheirExactMessage) {
    // Some rows look alike but differ in the grammar: "--Z=unstable-options" attaches a value to a
    // long name, whereas "-Z=unstable-options" is a letter group whose value starts with '=' and
    // is therefore refused. "--help --bogus" is refused because help is answered only after the
    // whole line has been read.
    const std::vector<InvalidCase> cases = {
        // Reading the arguments.
        {{"-x"}, {}, "Unrecognized option: 'x'"},
        {{"-qx"}, {}, "Unrecognized option: 'x'"},
        {{"--bogus"}, {}, "Unrecognized option: 'bogus'"},
        {{"--List"}, {}, "Unrecognized option: 'List'"},
        {{"--lis"}, {}, "Unrecognized option: 'lis'"},
        {{"--help", "--bogus"}, {}, "Unrecognized option: 'bogus'"},
        {{"--list", "--list", "--bogus"}, {}, "Unrecognized option: 'bogus'"},
        {{"---list"}, {}, "Unrecognized option: '-list'"},
        {{"--=x"}, {}, "Unrecognized option: ''"},
        {{"--list=yes"}, {}, "Option 'list' does not take an argument"},
        {{"--list="}, {}, "Option 'list' does not take an argument"},
        {{"--h=1"}, {}, "Option 'h' does not take an argument"},
        {{"--test-threads"}, {}, "Argument to option 'test-threads' missing"},
        {{"-Z"}, {}, "Argument to option 'Z' missing"},
        {{"-qZ"}, {}, "Argument to option 'Z' missing"},
        {{"--Z"}, {}, "Argument to option 'Z' missing"},
        {{"--list", "--list"}, {}, "Option 'list' given more than once"},
        {{"-q", "-q"}, {}, "Option 'quiet' given more than once"},
        {{"-q", "--quiet"}, {}, "Option 'quiet' given more than once"},
        {{"-qq"}, {}, "Option 'quiet' given more than once"},
        {{"-h", "--help"}, {}, "Option 'help' given more than once"},
        {{"--nocapture", "--nocapture"}, {}, "Option 'nocapture' given more than once"},
        {{"-Z", "unstable-options", "-Z", "unstable-options"}, kPermission, "Option 'Z' given more than once"},
        // Repeats are named in table order, not command-line order.
        {{"--exact", "--list", "--exact", "--list"}, {}, "Option 'list' given more than once"},
        // The permission.
        {{"-Z", "unstable-options"}, {}, "the option `Z` is only accepted on development builds"},
        {{"-Z", "whatever"}, {}, "the option `Z` is only accepted on development builds"},
        {{"-Z", "whatever"}, kPermission, "Unrecognized option to `Z`"},
        {{"-Z=unstable-options"}, kPermission, "Unrecognized option to `Z`"},
        {{"-Z", "Unstable-Options"}, kPermission, "Unrecognized option to `Z`"},
        {{"--force-run-in-process"},
         {},
         "The \"force-run-in-process\" flag is only accepted on development builds with -Z unstable-options"},
        {{"--ensure-time", "--exclude-should-panic"},
         {},
         "The \"exclude-should-panic\" flag is only accepted on development builds with -Z unstable-options"},
        {{"--shuffle", "--fail-fast"},
         {},
         "The \"fail-fast\" flag is only accepted on development builds with -Z unstable-options"},
        {{"--report-time"},
         {},
         "The \"report-time\" flag is only accepted on development builds with -Z unstable-options"},
        {{"--ensure-time"},
         {},
         "The \"ensure-time\" flag is only accepted on development builds with -Z unstable-options"},
        {{"--shuffle"},
         {{"GOLDEN_SHUFFLE", "1"}, {"GOLDEN_UNSTABLE", ""}},
         "The \"shuffle\" flag is only accepted on development builds with -Z unstable-options"},
        {{"--shuffle-seed", "1"},
         {},
         "The \"shuffle-seed\" option is only accepted on development builds with -Z unstable-options"},
        {{"--shuffle-seed", "x", "--shuffle"},
         {},
         "The \"shuffle\" flag is only accepted on development builds with -Z unstable-options"},
        {{"-Z", "unstable-options", "--shuffle-seed", ""},
         kPermission,
         "argument for --shuffle-seed must be a number (error: cannot parse integer from empty string)"},
        {{"-Z", "unstable-options", "--shuffle-seed", "-1"},
         kPermission,
         "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
        {{"-Z", "unstable-options", "--shuffle-seed", "18446744073709551616"},
         kPermission,
         "argument for --shuffle-seed must be a number (error: number too large to fit in target type)"},
        // Earliest step wins.
        {{"--ignored", "--include-ignored", "--color=x"},
         {},
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--color=x", "--test-threads", "0"}, {}, "argument for --test-threads must not be 0"},
        {{"--format=x", "--color=x"}, {}, "argument for --color must be auto, always, or never (was x)"},
        // Numbers.
        {{"--test-threads", "0"}, {}, "argument for --test-threads must not be 0"},
        {{"--test-threads", "+0"}, {}, "argument for --test-threads must not be 0"},
        {{"--test-threads", "00"}, {}, "argument for --test-threads must not be 0"},
        {{"--test-threads", "--list"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads="},
         {},
         "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty string)"},
        {{"--test-threads", "-1"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "+"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", " 4"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "0x10"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "18446744073709551616"},
         {},
         "argument for --test-threads must be a number > 0 (error: number too large to fit in target type)"},
        // Values.
        {{"--color", "Always"}, {}, "argument for --color must be auto, always, or never (was Always)"},
        {{"--color", ""}, {}, "argument for --color must be auto, always, or never (was )"},
        {{"--format", "json"},
         {},
         "The \"json\" format is only accepted on development builds with -Z unstable-options"},
        {{"--format", "junit"},
         {},
         "The \"junit\" format is only accepted on development builds with -Z unstable-options"},
        {{"--format", "JSON"}, kPermission, "argument for --format must be pretty, terse, json or junit (was JSON)"},
        {{"-q", "--format", "xml"}, {}, "argument for --format must be pretty, terse, json or junit (was xml)"},
    };
    for (const InvalidCase& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        FakeEnvironment environment{test.environment, {}};
        const auto [outcome, output] = parse_capturing(with_program(test.arguments), environment);
        ASSERT_TRUE(std::holds_alternative<Invalid>(outcome)) << describe(outcome);
        // Compared as a whole string, so a change of wording or punctuation in the parser must be
        // made in the table too.
        EXPECT_EQ(std::get<Invalid>(outcome).message, test.message);
        // A refused line prints nothing itself; the message travels in the outcome, and printing
        // it is left to the caller.
        EXPECT_EQ(output, "");
    }
}

// The rows pair help with a bad color, a missing permission, conflicting flags, a wrong -Z value
// and a logfile. Each is a fault or a warning that belongs to validation, which a help request
// never reaches.
TEST(ParseCommandLine, HelpComesBeforeEveryCheckAfterReading) {
    const std::vector<Arguments> help_requests = {
        {"--help"},
        {"-h"},
        {"--h"},
        {"-hq"},
        {"-qh"},
        {"--help", "--color", "bad"},
        {"--help", "--shuffle"},
        {"--ignored", "--include-ignored", "-h"},
        {"-h", "-Z", "anything"},
        {"-h", "--logfile", "log.txt"},
    };
    for (const Arguments& arguments : help_requests) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        FakeEnvironment environment;
        const auto [outcome, output] = parse_capturing(with_program(arguments), environment);
        ASSERT_TRUE(std::holds_alternative<HelpPrinted>(outcome)) << describe(outcome);
        // The output is compared whole, so the row with --logfile also shows that no deprecation
        // warning is mixed in with the help.
        EXPECT_EQ(output, help_text("golden_vell"));
        // No lookup at all may happen, not even the one for capturing that a plain run makes.
        EXPECT_TRUE(environment.asked.empty());
    }
}

TEST(ParseCommandLine, HelpNamesTheInvocationAsReceived) {
    FakeEnvironment environment;
    // Passed without with_program, because the first element is itself the thing under test: it
    // holds a slash and a space and must come out unchanged.
    const auto named = parse_capturing({"./build/golden vell", "-h"}, environment);
    EXPECT_EQ(named.output.substr(0, named.output.find('\n')), "Usage: ./build/golden vell [OPTIONS] [FILTERS...]");

    // A process started without even its own name still gets the defaults.
    const auto empty = parse_capturing({}, environment);
    // With no elements the reader's start index is already past the end, so the parse succeeds
    // without touching a first element.
    ASSERT_TRUE(std::holds_alternative<Parsed>(empty.outcome));
    expect_same_options(std::get<Parsed>(empty.outcome).options, RunOptions{});
}

TEST(ParseCommandLine, LogfileWarningFollowsOnlyASuccessfulParse) {
    FakeEnvironment environment;
    const auto accepted = parse_capturing(with_program({"--logfile", "run.log", "--list"}), environment);
    ASSERT_TRUE(std::holds_alternative<Parsed>(accepted.outcome));
    EXPECT_EQ(std::get<Parsed>(accepted.outcome).options.logfile, std::optional<std::string>("run.log"));
    // The text has no line feed on standard output, since the listing goes on in the same line.
    EXPECT_EQ(accepted.output, "warning: `--logfile` is deprecated");

    // The logfile itself is fine here; the bad format makes the parse fail, and then the warning
    // must stay away.
    const auto refused = parse_capturing(with_program({"--logfile", "run.log", "--format", "bad"}), environment);
    ASSERT_TRUE(std::holds_alternative<Invalid>(refused.outcome));
    EXPECT_EQ(refused.output, "");

    const auto as_typed = parse_capturing(with_program({"--logfile=", "--exact"}), environment);
    ASSERT_TRUE(std::holds_alternative<Parsed>(as_typed.outcome));
    // An empty path still counts as given: the optional holds an empty string and is not nullopt.
    EXPECT_EQ(std::get<Parsed>(as_typed.outcome).options.logfile, std::optional<std::string>(""));
}

// Runs the same command line in each of the four formats. The two that programs read must leave
// standard output empty and get the warning, with its line feed, on standard error.
TEST(ParseCommandLine, LogfileWarningKeepsMachineReadableOutputClean) {
    // Shared by all four cases. The permission is needed for json and junit and does no harm to
    // the others.
    FakeEnvironment environment{kPermission, {}};
    // Holds the expected text of both streams, so a warning written to the wrong one, or to both,
    // fails the case.
    struct FormatCase {
        std::string format;
        std::string standard_output;
        std::string standard_error;
    };
    const std::vector<FormatCase> cases = {
        {"pretty", "warning: `--logfile` is deprecated", ""},
        {"terse", "warning: `--logfile` is deprecated", ""},
        {"json", "", "warning: `--logfile` is deprecated\n"},
        {"junit", "", "warning: `--logfile` is deprecated\n"},
    };
    for (const FormatCase& test : cases) {
        SCOPED_TRACE(test.format);
        // Started before the parse because parse_capturing takes care of standard output alone.
        testing::internal::CaptureStderr();
        const auto parsed = parse_capturing(
            with_program({"--logfile", "run.log", "-Z", "unstable-options", "--format", test.format}), environment);
        // Fetched before the assertions: ASSERT_TRUE leaves the test on failure, which would
        // otherwise skip the end of the capture.
        const std::string standard_error = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(std::holds_alternative<Parsed>(parsed.outcome)) << describe(parsed.outcome);
        EXPECT_EQ(parsed.output, test.standard_output);
        EXPECT_EQ(standard_error, test.standard_error);
    }
}

// Each variable is read only at its moment; reading one too early would let a stray value stop or
// change a run that never asked for it.
TEST(ParseCommandLine, EnvironmentIsReadOnlyWhenTheOptionsCallForIt) {
    {
        FakeEnvironment environment;
        parse_capturing(with_program({}), environment);
        // A plain run asks for this one variable. The list is compared whole, so a lookup added to
        // the parser fails here.
        EXPECT_EQ(environment.asked, std::vector<std::string>{"GOLDEN_NOCAPTURE"});
    }
    {
        FakeEnvironment environment;
        parse_capturing(with_program({"--no-capture"}), environment);
        // The flag has already settled the question, so the variable need not be asked.
        EXPECT_TRUE(environment.asked.empty());
    }
    {
        FakeEnvironment environment{kPermission, {}};
        parse_capturing(with_program({"-Z", "unstable-options", "--nocapture"}), environment);
        // The order matters too: it is the order of the validation steps for permission, shuffle
        // and seed. GOLDEN_NOCAPTURE is missing because --nocapture was given.
        EXPECT_EQ(environment.asked,
                  (std::vector<std::string>{"GOLDEN_UNSTABLE", "GOLDEN_SHUFFLE", "GOLDEN_SHUFFLE_SEED"}));
    }
    {
        FakeEnvironment environment{kPermission, {}};
        parse_capturing(with_program({"-Z", "unstable-options", "--shuffle", "--shuffle-seed=3", "--nocapture"}),
                        environment);
        // Each option given on the command line saves the lookup of its variable, which leaves
        // only the permission.
        EXPECT_EQ(environment.asked, std::vector<std::string>{"GOLDEN_UNSTABLE"});
    }
    {
        // A malformed threshold variable does no harm while no time option is given.
        FakeEnvironment environment{{{"GOLDEN_UNSTABLE", ""}, {"GOLDEN_TIME_UNIT", "junk"}}, {}};
        const auto result = parse_capturing(with_program({"-Z", "unstable-options"}), environment);
        EXPECT_TRUE(std::holds_alternative<Parsed>(result.outcome));
        // Success alone could also mean that the bad value was read and ignored; this shows that
        // it was never asked for.
        EXPECT_FALSE(environment.was_asked("GOLDEN_TIME_UNIT"));
    }
}

// Follows the thresholds from the variable into the options, and shows the difference between the
// two time flags: both fill in the limits, but only --ensure-time makes exceeding them a failure.
TEST(ParseCommandLine, EnsureTimeReadsTheThresholdVariables) {
    // The first number is the warning limit and the second the critical one, both in milliseconds.
    // The leading '+' is accepted, as it is for other numbers.
    FakeEnvironment environment{{{"GOLDEN_UNSTABLE", ""}, {"GOLDEN_TIME_INTEGRATION", "+500,2000"}}, {}};
    const auto result = parse_capturing(with_program({"-Z", "unstable-options", "--ensure-time"}), environment);
    ASSERT_TRUE(std::holds_alternative<Parsed>(result.outcome)) << describe(result.outcome);
    const auto& limits = std::get<Parsed>(result.outcome).options.time_limits;
    ASSERT_TRUE(limits.has_value());
    EXPECT_TRUE(limits->fail_on_excess);
    EXPECT_EQ(limits->integration_limits.warn, std::chrono::milliseconds(500));
    EXPECT_EQ(limits->integration_limits.critical, std::chrono::milliseconds(2000));

    // The threshold variables are unset in this environment, and --report-time still yields
    // limits.
    FakeEnvironment report_only{kPermission, {}};
    const auto reported = parse_capturing(with_program({"-Z", "unstable-options", "--report-time"}), report_only);
    ASSERT_TRUE(std::holds_alternative<Parsed>(reported.outcome));
    EXPECT_FALSE(std::get<Parsed>(reported.outcome).options.time_limits->fail_on_excess);
}

// Calls the parser without capturing, because the parse is expected to end the process and would
// never reach the end of a capture. It is a function of its own so that EXPECT_EXIT can run it as
// one statement.
void parse_with_seed_variable(const char* value) {
    FakeEnvironment environment{{{"GOLDEN_UNSTABLE", ""}, {"GOLDEN_SHUFFLE_SEED", value}}, {}};
    parse_command_line(with_program({"-Z", "unstable-options"}), kFormats, environment.lookup());
}

// A bad seed in the variable is not an Invalid outcome that could be inspected, so the exit code
// and the text on standard error are checked in a child process.
TEST(ParseCommandLineDeathTest, BadShuffleSeedVariableIsAFatalStop) {
    // In this style GoogleTest starts the test program afresh for each death test instead of going
    // on in a plain fork, which could inherit locks held by other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(parse_with_seed_variable("abc"), testing::ExitedWithCode(101),
                "panicked at .*\n"
                "GOLDEN_SHUFFLE_SEED is `abc`, should be a number\\.\n");
    // Set but empty is a bad number, not the same as unset, which would simply leave the seed out.
    EXPECT_EXIT(parse_with_seed_variable(""), testing::ExitedWithCode(101),
                "GOLDEN_SHUFFLE_SEED is ``, should be a number\\.");
    // One more than the largest 64-bit unsigned value, 18446744073709551615, so it must be refused
    // and not wrap round to 0.
    EXPECT_EXIT(parse_with_seed_variable("18446744073709551616"), testing::ExitedWithCode(101),
                "GOLDEN_SHUFFLE_SEED is `18446744073709551616`, should be a number\\.");
}

// Input no user would type on purpose: every one of these must give a clean answer.
TEST(ParseCommandLine, OddInputGivesCleanAnswers) {
    FakeEnvironment environment;
    // ASSERT_TRUE returns from this lambda only, so the inputs after a failed one are still tried.
    // It needs a function that returns void, which is why the lambda gives nothing back.
    const auto expect_invalid = [&](const Arguments& arguments, const std::string& message) {
        const auto result = parse_capturing(with_program(arguments), environment);
        ASSERT_TRUE(std::holds_alternative<Invalid>(result.outcome)) << describe(result.outcome);
        EXPECT_EQ(std::get<Invalid>(result.outcome).message, message);
    };
    // Letters of a group are characters, so a non-ASCII letter is named whole.
    expect_invalid({"-\xC3\xA9"}, "Unrecognized option: '\xC3\xA9'");
    // The q is read as a flag first; then the four bytes after it are taken as one character and
    // named together. Reading by bytes would cut the name short.
    expect_invalid({"-q\xF0\x9F\x98\x80"}, "Unrecognized option: '\xF0\x9F\x98\x80'");
    // Two bytes but a single character, so the name is looked up as a letter. The message leaves
    // out the attached "=1".
    expect_invalid({"--\xC3\xA9=1"}, "Unrecognized option: '\xC3\xA9'");
    // A name of several characters takes the other path, the comparison with the long names, and
    // is quoted whole as well.
    expect_invalid({"--na\xC3\xAFve"}, "Unrecognized option: 'na\xC3\xAFve'");
    expect_invalid({"--color", "\xC3\x9F"}, "argument for --color must be auto, always, or never (was \xC3\x9F)");
    expect_invalid({"--test-threads", "\xD9\xA3"},
                   "argument for --test-threads must be a number > 0 (error: invalid digit found in string)");

    // An empty argument and a lone "-" are too short to be options and are kept as filters, in
    // order, beside the non-ASCII one.
    const auto filters = parse_capturing(with_program({"", "\xC3\xBC", "-"}), environment);
    ASSERT_TRUE(std::holds_alternative<Parsed>(filters.outcome));
    EXPECT_EQ(std::get<Parsed>(filters.outcome).options.filters, (std::vector<std::string>{"", "\xC3\xBC", "-"}));

    // Four mebibytes of digits: the number must be reported as too large, without wrapping into
    // some valid count.
    const std::string huge(4 * 1024 * 1024, '7');
    expect_invalid({"--test-threads", huge},
                   "argument for --test-threads must be a number > 0 (error: number too large to fit in target type)");
    // The refused value is repeated in full, so the message is as long as the input and must not
    // be cut.
    expect_invalid({"--color", huge}, "argument for --color must be auto, always, or never (was " + huge + ")");
    const auto skipped = parse_capturing(with_program({"--skip", huge}), environment);
    ASSERT_TRUE(std::holds_alternative<Parsed>(skipped.outcome));
    EXPECT_EQ(std::get<Parsed>(skipped.outcome).options.skip, std::vector<std::string>{huge});

    // Ten thousand filters check that none is lost when there are very many.
    Arguments many_filters(10000, "f");
    const auto many = parse_capturing(with_program(many_filters), environment);
    ASSERT_TRUE(std::holds_alternative<Parsed>(many.outcome));
    EXPECT_EQ(std::get<Parsed>(many.outcome).options.filters.size(), 10000u);

    Arguments many_skips;
    // Makes 5000 pairs, "--skip 0" up to "--skip 4999", so the arguments come to 10000.
    for (int i = 0; i < 5000; ++i) {
        many_skips.push_back("--skip");
        many_skips.push_back(std::to_string(i));
    }
    const auto skips = parse_capturing(with_program(many_skips), environment);
    ASSERT_TRUE(std::holds_alternative<Parsed>(skips.outcome));
    // The last value typed must also be the last one stored, which shows that the order holds
    // through all the repeats.
    EXPECT_EQ(std::get<Parsed>(skips.outcome).options.skip.back(), "4999");

    // The reader records each of the ten thousand occurrences before it looks for repeats, and
    // still gives a single message.
    expect_invalid(Arguments(10000, "--list"), "Option 'list' given more than once");
}

}  // namespace
}  // namespace golden
