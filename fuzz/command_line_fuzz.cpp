// parse_command_line on fuzzed arguments and fuzzed values of the variables it reads.
//
// A bad shuffle-seed or time-threshold variable ends the process by design, so the fuzzer sets
// those only to well-formed values (numbers it writes itself); every other variable and every
// argument is free. Checked: nothing but the runner's variables is read; a parse result never holds
// what the command line could not have asked for; messages are UTF-8 whenever the arguments are.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "runner/command_line.h"
#include "runner/option_table.h"
#include "runner/options.h"

using namespace golden;
using namespace golden::fuzzing;

namespace {

// Pieces the fuzzer would take long to find on its own.
constexpr std::string_view kTokens[] = {
    "--",
    "-",
    "-h",
    "--help",
    "-q",
    "-Z",
    "unstable-options",
    "-Zunstable-options",
    "--list",
    "--skip",
    "--skip=",
    "--exact",
    "--ignored",
    "--include-ignored",
    "--test-threads",
    "--test-threads=0",
    "--test-threads=18446744073709551616",
    "--color",
    "--color=never",
    "--format",
    "--format=json",
    "--format=junit",
    "--format=terse",
    "--shuffle",
    "--shuffle-seed",
    "--shuffle-seed=+7",
    "--report-time",
    "--ensure-time",
    "--fail-fast",
    "--logfile",
    "--logfile=x",
    "--nocapture",
    "--no-capture",
    "--show-output",
    "--bench",
    "--test",
    "--force-run-in-process",
    "--exclude-should-panic",
    "--h",
    "--Z=unstable-options",
    "-qh",
    "-\xC3\xA9",
    "--\xE2\x82\xAC",
    "-Z\xFF",
};

// The full set of names the parser may ask for. The lookup in LLVMFuzzerTestOneInput fails on any
// other, so a variable newly read by the parser has to be added here, and to fuzzed_environment to
// get values.
constexpr std::string_view kReadableVariables[] = {
    kUnstableVariable, kNoCaptureVariable,       kShuffleVariable, kShuffleSeedVariable,
    kUnitTimeVariable, kIntegrationTimeVariable, kDocTimeVariable,
};

// A number in the forms the parser accepts: an optional "+" and leading zeros.
std::string number_text(FuzzedDataProvider& input, std::uint64_t value) {
    // For 7 this can give "7", "+7", "007" or "+007".
    std::string text = input.ConsumeBool() ? "+" : "";
    text.append(input.ConsumeIntegralInRange<std::size_t>(0, 2), '0');
    return text + std::to_string(value);
}

struct Environment {
    // The transparent comparator lets the lookup search by string_view without building a string.
    std::map<std::string, std::string, std::less<>> variables;
    // The number behind the seed variable's text, kept so that check_parsed can compare without
    // parsing; empty when the variable is unset.
    std::optional<std::uint64_t> shuffle_seed;
};

Environment fuzzed_environment(FuzzedDataProvider& input) {
    Environment environment;
    auto& variables = environment.variables;
    for (const char* free_variable : {kUnstableVariable, kNoCaptureVariable, kShuffleVariable}) {
        if (input.ConsumeBool()) {
            // The string may be empty, so a variable that is set but empty is tried as well as an
            // unset one.
            variables[free_variable] = input.ConsumeRandomLengthString(8);
        }
    }
    if (input.ConsumeBool()) {
        environment.shuffle_seed = input.ConsumeIntegral<std::uint64_t>();
        variables[kShuffleSeedVariable] = number_text(input, *environment.shuffle_seed);
    }
    for (const char* threshold : {kUnitTimeVariable, kIntegrationTimeVariable, kDocTimeVariable}) {
        if (input.ConsumeBool()) {
            const auto warn = input.ConsumeIntegral<std::uint64_t>();
            // Drawn from `warn` upwards, so the pair is in order: a `warn` of 5 can give "5,5" or
            // "+05,009" but not "5,4", which would break the rule that thresholds are well formed.
            const auto critical = input.ConsumeIntegralInRange<std::uint64_t>(warn, UINT64_MAX);
            variables[threshold] = number_text(input, warn) + "," + number_text(input, critical);
        }
    }
    return environment;
}

std::vector<std::string> fuzzed_arguments(FuzzedDataProvider& input) {
    std::vector<std::string> arguments{input.ConsumeBool() ? "golden_vell" : input.ConsumeRandomLengthString(8)};
    // The invocation name counts towards the 24, so at most 23 arguments follow. Once the bytes
    // are used up the provider yields false and empty strings; without the first condition short
    // inputs would be padded with empty arguments.
    while (input.remaining_bytes() > 0 && arguments.size() < 24) {
        if (input.ConsumeBool()) {
            arguments.emplace_back(input.PickValueInArray(kTokens));
        } else {
            arguments.push_back(input.ConsumeRandomLengthString(24));
        }
    }
    return arguments;
}

// A substring search, so it finds "unstable-options" both as a separate argument and inside
// "-Zunstable-options". It can match where the option was not really given. Callers use a match to
// allow a result, so a match that is too wide relaxes a check but raises no false failure. Index
// 0, the invocation name, is skipped.
bool mentions(const std::vector<std::string>& arguments, std::string_view what) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].find(what) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Unlike mentions, this needs the whole argument to be equal: a filter must come through parsing
// unaltered.
bool is_argument(const std::vector<std::string>& arguments, const std::string& text) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == text) {
            return true;
        }
    }
    return false;
}

bool all_valid_utf8(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        if (!strict_code_points(text)) {
            return false;
        }
    }
    return true;
}

// Single letters count too, since "--h" is looked up as the name "h". The tests for an empty long
// name and a '\0' letter skip forms an option lacks; without the first, the empty name in "--=x"
// would match a row that has no long name.
bool is_option_name(std::string_view name) {
    for (const OptionRow& option : kOptionTable) {
        if ((!option.long_name.empty() && option.long_name == name) ||
            (name.size() == 1 && option.letter != '\0' && name.front() == option.letter)) {
            return true;
        }
    }
    return false;
}

void check_parsed(const RunOptions& options, const std::vector<std::string>& arguments,
                  const Environment& environment) {
    // Catches a zero let through, and also an overflow: "--test-threads=18446744073709551616" is 2
    // to the 64th and would wrap to 0.
    FUZZ_CHECK(!options.test_threads || *options.test_threads > 0);
    for (const std::string& filter : options.filters) {
        FUZZ_CHECK(is_argument(arguments, filter));
    }

    // Development-build features need the permission variable and "-Z unstable-options".
    const bool may_be_permitted =
        environment.variables.contains(kUnstableVariable) && mentions(arguments, "unstable-options");
    // If either half of the permission is absent, these options must be at rest, even when the
    // shuffle or threshold variables are set.
    if (!may_be_permitted) {
        FUZZ_CHECK(options.format == "pretty" || options.format == "terse");
        FUZZ_CHECK(!options.shuffle && !options.shuffle_seed && !options.time_limits);
        FUZZ_CHECK(!options.fail_fast && !options.exclude_expected_failures);
    }
    if (options.shuffle_seed && !mentions(arguments, "shuffle-seed")) {
        // With no such argument the variable is the only source left. Comparing the optionals also
        // fails when a seed turns up although the variable was unset.
        FUZZ_CHECK(options.shuffle_seed == environment.shuffle_seed);
    }
    if (options.time_limits) {
        // Covers all three pairs, including those whose variable was not set.
        for (const ThresholdPair& pair : {options.time_limits->unit_limits, options.time_limits->integration_limits,
                                          options.time_limits->doc_limits}) {
            FUZZ_CHECK(pair.warn <= pair.critical);
        }
    }
}

}  // namespace

// libFuzzer calls this once before the first input. Its own messages go to standard error, which
// is left alone.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The help text goes to standard output on every "-h"; keep the fuzzer's own output readable.
    const int null_device = open("/dev/null", O_WRONLY);
    // If the device cannot be opened, fuzzing goes on with the help text visible.
    if (null_device >= 0) {
        dup2(null_device, STDOUT_FILENO);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Drawn before the arguments, because fuzzed_arguments may use up all the remaining bytes and
    // would then leave no variable set.
    const Environment environment = fuzzed_environment(input);
    const auto& variables = environment.variables;
    const std::vector<std::string> arguments = fuzzed_arguments(input);

    // An unset name gives nullopt, so the parser can tell it from a set but empty value. The map
    // is captured by reference and outlives the lookup.
    const platform::EnvLookup env = [&variables](std::string_view name) -> std::optional<std::string> {
        bool readable = false;
        for (const std::string_view known : kReadableVariables) {
            readable = readable || known == name;
        }
        FUZZ_CHECK(readable);
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    // The formats as the reports register them.
    const FormatCatalog formats{
        {"pretty", false, false}, {"terse", false, false}, {"json", true, true}, {"junit", true, true}};
    const ParseOutcome outcome = parse_command_line(arguments, formats, env);

    if (const auto* invalid = std::get_if<Invalid>(&outcome)) {
        FUZZ_CHECK(!invalid->message.empty());
        // Reads as an implication: valid arguments must give a valid message. With an argument
        // such as "-Z\xFF" nothing is asked of the message's encoding.
        FUZZ_CHECK(!all_valid_utf8(arguments) || strict_code_points(invalid->message));
    } else if (const auto* parsed = std::get_if<Parsed>(&outcome)) {
        check_parsed(parsed->options, arguments, environment);
    } else {
        // Help is the outcome left over; "-h", "-qh" and "--help" all contain the letter.
        FUZZ_CHECK(mentions(arguments, "h"));
    }

    // The first argument cannot be an option's value: an unknown long option there is refused.
    if (arguments.size() > 1 && arguments[1].starts_with("--") && arguments[1].size() > 2) {
        // For "--color=never" the '=' is at 7, so 5 characters from index 2 give "color". Without
        // '=' the count is npos - 2, and substr stops at the end of the text. The leading "--"
        // keeps the '=' at 2 or later, so the subtraction cannot go below zero.
        const std::string_view name = std::string_view(arguments[1]).substr(2, arguments[1].find('=') - 2);
        if (!is_option_name(name)) {
            const auto* invalid = std::get_if<Invalid>(&outcome);
            FUZZ_CHECK(invalid != nullptr && invalid->message == "Unrecognized option: '" + std::string(name) + "'");
        }
    }
    return 0;
}
