/*
 * Reads a command line in two passes and gives back run options, an error message, or word that
 * help was printed. ArgumentReader applies the grammar alone and collects raw values per option in
 * ReadArguments. parse_command_line then answers a help request at once, or else lets
 * OptionValidator check values, permission and environment variables in fixed steps that end at
 * the first failure. Both passes turn table indexes into OptionId values and back, so the rows of
 * kOptionTable must stand in the order of that enum. The logfile warning waits until validation
 * has succeeded.
 */
#include "runner/command_line.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/standard_streams.h"
#include "platform/utf8.h"
#include "runner/decimal.h"
#include "runner/failure_report.h"
#include "runner/help.h"
#include "runner/option_table.h"

namespace golden {

namespace {

constexpr std::string_view kUnstableBuild = "development builds";

// What the arguments say, read by the grammar alone; nothing is checked against other options yet.
struct ReadArguments {
    // One entry per occurrence of each option; flags record an empty value.
    std::array<std::vector<std::string>, kOptionCount> occurrences;
    // Kept in command-line order, with what follows "--" at the end; apply_selection copies them
    // into the filters.
    std::vector<std::string> free_arguments;

    // Counts entries, not their content: a flag's empty string still makes it given, and so does
    // "--skip=".
    bool given(OptionId id) const { return !occurrences[static_cast<std::size_t>(id)].empty(); }
    // The first value; after reading, only --skip can have more than one.
    const std::string* value(OptionId id) const {
        // The pointer returned below leads into this vector, so it holds only until the next
        // record for the same option.
        const auto& values = occurrences[static_cast<std::size_t>(id)];
        return values.empty() ? nullptr : &values.front();
    }
    const std::vector<std::string>& values(OptionId id) const { return occurrences[static_cast<std::size_t>(id)]; }
    void record(OptionId id, std::string value) {
        occurrences[static_cast<std::size_t>(id)].push_back(std::move(value));
    }
};

// Arguments arrive as UTF-8, so a group is read one character (not one byte) at a time and an
// unknown non-ASCII letter is named whole in the message.
std::size_t character_length(std::string_view text) { return platform::decode_utf8_sequence(text, 0).length; }

// Rows without a letter hold '\0' and are passed over, so a zero byte in an argument cannot match
// one of them. A character of several bytes fails the size test and comes back as unknown.
std::optional<OptionId> find_letter(std::string_view letter) {
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        if (kOptionTable[i].letter != '\0' && letter.size() == 1 && letter.front() == kOptionTable[i].letter) {
            return static_cast<OptionId>(i);
        }
    }
    return std::nullopt;
}

// A long name of one character stands for the one-letter option, so "--h" is "-h".
std::optional<OptionId> find_long_name(std::string_view name) {
    // The emptiness test comes first because there is no character to measure in an empty name, as
    // in "--=x"; such a name falls through to the loop and matches no row.
    if (!name.empty() && character_length(name) == name.size()) {
        return find_letter(name);
    }
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        // Rows with only a letter have an empty long name and must be skipped, or else the empty
        // name of "--=x" would match them. Names are compared whole, so the prefix "--lis" does
        // not select "list".
        if (!kOptionTable[i].long_name.empty() && kOptionTable[i].long_name == name) {
            return static_cast<OptionId>(i);
        }
    }
    return std::nullopt;
}

// The name is quoted as typed, without its leading dashes or an attached value: "--bogus=1"
// reports 'bogus'.
Invalid unrecognized(std::string_view name) { return Invalid{"Unrecognized option: '" + std::string(name) + "'"}; }
Invalid argument_missing(std::string_view name) {
    return Invalid{"Argument to option '" + std::string(name) + "' missing"};
}

// Walks the arguments once, with next_ always one past the argument being read, so that an option
// can take the following one as its value. One reader serves one read(), which moves the result
// out. The arguments must outlive the reader, since it holds them by reference and passes views
// into them.
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    std::variant<ReadArguments, Invalid> read() {
        while (next_ < arguments_.size()) {
            const std::string& argument = arguments_[next_++];
            if (argument == "--") {
                auto& free = result_.free_arguments;
                // Everything after the first "--" is taken unread, so a second "--" or a "-q"
                // behind it becomes a free argument.
                free.insert(free.end(), arguments_.begin() + static_cast<std::ptrdiff_t>(next_), arguments_.end());
                break;
            }
            std::optional<Invalid> failure;
            // The size test also guards the look at argument[1] below. It makes an empty argument
            // and a lone "-" free arguments.
            if (argument.size() < 2 || argument.front() != '-') {
                result_.free_arguments.push_back(argument);
            } else if (argument[1] == '-') {
                failure = read_long_option(std::string_view(argument).substr(2));
            } else {
                failure = read_letter_group(std::string_view(argument).substr(1));
            }
            if (failure) {
                return *failure;
            }
        }
        // Repeats are looked for only after the whole line is read, so an unknown option wins over
        // an earlier repeat: "--list --list --bogus" reports 'bogus'.
        if (auto repeated = first_repeated_option()) {
            return *repeated;
        }
        return std::move(result_);
    }

private:
    std::optional<Invalid> read_long_option(std::string_view body) {
        const std::size_t equals = body.find('=');
        // Only the first '=' splits, so "--skip=x=y" gives the value "x=y". Without one, equals is
        // npos and substr takes the whole body.
        const std::string_view name = body.substr(0, equals);
        const auto id = find_long_name(name);
        if (!id) {
            return unrecognized(name);
        }
        const bool attached = equals != std::string_view::npos;
        if (!table_row(*id).takes_value) {
            // Even an empty attached value is refused: "--list=" fails just as "--list=yes" does.
            if (attached) {
                return Invalid{"Option '" + std::string(name) + "' does not take an argument"};
            }
            result_.record(*id, {});
            return std::nullopt;
        }
        if (attached) {
            result_.record(*id, std::string(body.substr(equals + 1)));
            return std::nullopt;
        }
        return take_next_argument(*id, name);
    }

    // A letter that takes a value ends the group: the rest of the argument, or else the next
    // argument, is its value.
    std::optional<Invalid> read_letter_group(std::string_view group) {
        while (!group.empty()) {
            const std::string_view letter = group.substr(0, character_length(group));
            // The letter leaves the group before it is looked up, so whatever remains is the value
            // of a letter that takes one: "-Zabc" gives Z the value "abc", and "-Z=abc" gives it
            // "=abc".
            group.remove_prefix(letter.size());
            const auto id = find_letter(letter);
            if (!id) {
                return unrecognized(letter);
            }
            if (!table_row(*id).takes_value) {
                result_.record(*id, {});
                continue;
            }
            if (!group.empty()) {
                result_.record(*id, std::string(group));
                return std::nullopt;
            }
            return take_next_argument(*id, letter);
        }
        return std::nullopt;
    }

    // The next argument is the value whatever it looks like: "--skip --list" skips "--list".
    std::optional<Invalid> take_next_argument(OptionId id, std::string_view name_as_typed) {
        // read() has already moved next_ past the option itself, so reaching the end here means
        // that nothing follows it.
        if (next_ >= arguments_.size()) {
            return argument_missing(name_as_typed);
        }
        result_.record(id, arguments_[next_++]);
        return std::nullopt;
    }

    // Goes through the table rather than the command line, so of several repeated options the one
    // with the earliest row is named. The name is the long one where there is one: "-q -q" reports
    // 'quiet', while Z, which has none, is reported by its letter.
    std::optional<Invalid> first_repeated_option() const {
        for (std::size_t i = 0; i < kOptionCount; ++i) {
            const OptionRow& option = kOptionTable[i];
            if (static_cast<OptionId>(i) != OptionId::Skip && result_.occurrences[i].size() > 1) {
                const std::string name =
                    option.long_name.empty() ? std::string(1, option.letter) : std::string(option.long_name);
                return Invalid{"Option '" + name + "' given more than once"};
            }
        }
        return std::nullopt;
    }

    const std::vector<std::string>& arguments_;
    // Starts behind the invocation name. An empty argument list fails the loop test at once and
    // reads as no options.
    std::size_t next_ = 1;
    ReadArguments result_;
};

std::string only_on_development_builds(std::string_view what) {
    return std::string(what) + " only accepted on " + std::string(kUnstableBuild) + " with -Z unstable-options";
}

// For example, option "shuffle-seed" with requirement "a number" gives "argument for
// --shuffle-seed must be a number (error: ...)".
std::string number_error(std::string_view option, std::string_view requirement, DecimalError error) {
    return "argument for --" + std::string(option) + " must be " + std::string(requirement) +
           " (error: " + std::string(decimal_error_reason(error)) + ")";
}

// A switch variable is on when it is set to anything but "0".
bool switch_variable_on(const platform::EnvLookup& env, std::string_view name) {
    // A variable set to the empty string counts as on; only an unset one and exactly "0" are off.
    const auto value = env(name);
    return value.has_value() && *value != "0";
}

// Checks and records the options in a fixed order, so that the earliest failing step is the one
// reported whatever the order on the command line.
class OptionValidator {
public:
    OptionValidator(const ReadArguments& read, const platform::EnvLookup& env) : read_(read), env_(env) {}

    ParseOutcome validate() {
        // The order is part of the behaviour: check_permission must come first because later steps
        // read permitted_, and moving a step changes which error is reported when several options
        // are bad.
        for (auto step :
             {&OptionValidator::check_permission, &OptionValidator::apply_unstable_flags,
              &OptionValidator::apply_shuffle, &OptionValidator::apply_shuffle_seed, &OptionValidator::apply_selection,
              &OptionValidator::apply_capture, &OptionValidator::apply_test_threads, &OptionValidator::apply_color,
              &OptionValidator::apply_format}) {
            if (auto failure = (this->*step)()) {
                return Invalid{std::move(*failure)};
            }
        }
        options_.show_output = read_.given(OptionId::ShowOutput);
        // Moves the options out, so a validator can be used for one validate() only.
        return Parsed{std::move(options_)};
    }

private:
    using StepResult = std::optional<std::string>;

    // The permission variable is looked at only when -Z asks for the permission.
    StepResult check_permission() {
        const std::string* value = read_.value(OptionId::Unstable);
        if (value == nullptr) {
            return std::nullopt;
        }
        // Only the presence of the variable counts, so even "0" grants the permission. It is
        // tested before the value of -Z, so without it a misspelled value still gets this message.
        if (!env_(kUnstableVariable).has_value()) {
            return "the option `Z` is only accepted on " + std::string(kUnstableBuild);
        }
        if (*value != "unstable-options") {
            return "Unrecognized option to `Z`";
        }
        permitted_ = true;
        return std::nullopt;
    }

    // The unstable flags without a step of their own, in table order: --shuffle and
    // --shuffle-seed are checked after the time limits are read.
    StepResult apply_unstable_flags() {
        if (!permitted_) {
            for (std::size_t i = 0; i < kOptionCount; ++i) {
                const OptionRow& option = kOptionTable[i];
                const auto id = static_cast<OptionId>(i);
                // Options that take a value are left to their own steps, as is --shuffle. With
                // "--shuffle --fail-fast" and no permission, the message therefore names
                // fail-fast.
                if (option.unstable && !option.takes_value && id != OptionId::Shuffle && read_.given(id)) {
                    return only_on_development_builds("The \"" + std::string(option.long_name) + "\" flag is");
                }
            }
            return std::nullopt;
        }
        options_.exclude_expected_failures = read_.given(OptionId::ExcludeShouldPanic);
        options_.fail_fast = read_.given(OptionId::FailFast);
        const bool ensure_time = read_.given(OptionId::EnsureTime);
        if (ensure_time || read_.given(OptionId::ReportTime)) {
            // Reached only with the permission and one of the two time flags, so the threshold
            // variables are not consulted in other runs.
            options_.time_limits = read_time_limits(ensure_time, env_);
        }
        return std::nullopt;
    }

    // The flag wins over the variable, which is asked for only when the flag is absent and the
    // permission was given.
    StepResult apply_shuffle() {
        if (read_.given(OptionId::Shuffle)) {
            if (!permitted_) {
                return only_on_development_builds("The \"shuffle\" flag is");
            }
            options_.shuffle = true;
        } else if (permitted_) {
            options_.shuffle = switch_variable_on(env_, kShuffleVariable);
        }
        return std::nullopt;
    }

    StepResult apply_shuffle_seed() {
        if (const std::string* value = read_.value(OptionId::ShuffleSeed)) {
            if (!permitted_) {
                return only_on_development_builds("The \"shuffle-seed\" option is");
            }
            const auto seed = parse_decimal(*value);
            if (const auto* error = std::get_if<DecimalError>(&seed)) {
                return number_error("shuffle-seed", "a number", *error);
            }
            options_.shuffle_seed = std::get<std::uint64_t>(seed);
        } else if (permitted_) {
            // A seed on the command line keeps the variable from being read at all.
            if (const auto variable = env_(kShuffleSeedVariable)) {
                const auto seed = parse_decimal(*variable);
                if (std::holds_alternative<DecimalError>(seed)) {
                    // A bad variable ends the process instead of returning a message. The std::get
                    // below relies on that, as it would throw on the error alternative.
                    fatal_stop(std::string(kShuffleSeedVariable) + " is `" + *variable + "`, should be a number.");
                }
                options_.shuffle_seed = std::get<std::uint64_t>(seed);
            }
        }
        return std::nullopt;
    }

    StepResult apply_selection() {
        options_.exact = read_.given(OptionId::Exact);
        options_.list = read_.given(OptionId::List);
        options_.skip = read_.values(OptionId::Skip);
        options_.bench = read_.given(OptionId::Bench);
        // Tests run unless --bench stands alone: no flag gives true, --bench gives false, --bench
        // with --test gives true.
        options_.run_tests = !options_.bench || read_.given(OptionId::Test);
        if (const std::string* logfile = read_.value(OptionId::Logfile)) {
            options_.logfile = *logfile;
        }
        const bool include_ignored = read_.given(OptionId::IncludeIgnored);
        const bool only_ignored = read_.given(OptionId::Ignored);
        if (include_ignored && only_ignored) {
            return "the options --include-ignored and --ignored are mutually exclusive";
        }
        options_.ignored_mode = include_ignored ? IgnoredMode::Include
                                : only_ignored  ? IgnoredMode::Only
                                                : IgnoredMode::Normal;
        options_.filters = read_.free_arguments;
        return std::nullopt;
    }

    StepResult apply_capture() {
        // The variable comes last in the chain, so either flag spares the lookup.
        options_.no_capture = read_.given(OptionId::NoCapture) || read_.given(OptionId::NoCaptureAlias) ||
                              switch_variable_on(env_, kNoCaptureVariable);
        return std::nullopt;
    }

    StepResult apply_test_threads() {
        const std::string* value = read_.value(OptionId::TestThreads);
        if (value == nullptr) {
            return std::nullopt;
        }
        // The upper limit is SIZE_MAX, so the cast to std::size_t below cannot lose digits on a
        // platform where that type is narrower than 64 bits.
        const auto count = parse_decimal(*value, SIZE_MAX);
        if (const auto* error = std::get_if<DecimalError>(&count)) {
            return number_error("test-threads", "a number > 0", *error);
        }
        // Tested on the parsed number, so "00" and "+0" are refused along with "0".
        if (std::get<std::uint64_t>(count) == 0) {
            return "argument for --test-threads must not be 0";
        }
        options_.test_threads = static_cast<std::size_t>(std::get<std::uint64_t>(count));
        return std::nullopt;
    }

    StepResult apply_color() {
        const std::string* value = read_.value(OptionId::Color);
        if (value == nullptr || *value == "auto") {
            options_.color = ColorMode::Auto;
        } else if (*value == "always") {
            options_.color = ColorMode::Always;
        } else if (*value == "never") {
            options_.color = ColorMode::Never;
        } else {
            return "argument for --color must be auto, always, or never (was " + *value + ")";
        }
        return std::nullopt;
    }

    StepResult apply_format() {
        const std::string* value = read_.value(OptionId::Format);
        if (value == nullptr) {
            // --quiet matters only here, where --format is absent: "-q --format pretty" stays
            // pretty.
            options_.format = read_.given(OptionId::Quiet) ? ReportFormat::Terse : ReportFormat::Pretty;
        } else if (*value == "pretty") {
            options_.format = ReportFormat::Pretty;
        } else if (*value == "terse") {
            options_.format = ReportFormat::Terse;
        } else if (*value == "json" || *value == "junit") {
            if (!permitted_) {
                return only_on_development_builds("The \"" + *value + "\" format is");
            }
            options_.format = *value == "json" ? ReportFormat::Json : ReportFormat::Junit;
        } else {
            return "argument for --format must be pretty, terse, json or junit (was " + *value + ")";
        }
        return std::nullopt;
    }

    const ReadArguments& read_;
    const platform::EnvLookup& env_;
    // Set only by check_permission; until then the unstable options count as refused.
    bool permitted_ = false;
    RunOptions options_;
};

// A JSON or XML reader rejects a standard output that starts with the warning, so those formats
// get it on standard error, on a line of its own.
void warn_logfile_deprecated(ReportFormat format) {
    constexpr std::string_view kWarning = "warning: `--logfile` is deprecated";
    if (format == ReportFormat::Json || format == ReportFormat::Junit) {
        static_cast<void>(platform::write_standard_error(std::string(kWarning) + "\n"));
        return;
    }
    // No newline: the listing or the run continues on the same line. A failed write shows up
    // again, and is reported, at the first write of the listing or the run.
    static_cast<void>(platform::write_standard_output(kWarning));
}

}  // namespace

ParseOutcome parse_command_line(const std::vector<std::string>& arguments, const platform::EnvLookup& env) {
    auto read = ArgumentReader(arguments).read();
    if (auto* invalid = std::get_if<Invalid>(&read)) {
        return std::move(*invalid);
    }
    // A reference into `read`, which must stay alive and unchanged until validation is over, since
    // the validator holds it by reference too.
    const ReadArguments& options_read = std::get<ReadArguments>(read);

    // Help comes before every other check, so it is printed even beside a bad or unstable option.
    if (options_read.given(OptionId::Help)) {
        // Help is the whole of this run's output; a reader that went away needs no further word.
        static_cast<void>(platform::write_standard_output(help_text(arguments.front())));
        // Help being given means that at least one argument followed the invocation name, so the
        // front() above has an element to read.
        return HelpPrinted{};
    }

    ParseOutcome outcome = OptionValidator(options_read, env).validate();
    // The optional is tested, not its text, so "--logfile=" with an empty path also brings the
    // warning. The warning needs the validated format to pick its stream.
    if (const auto* parsed = std::get_if<Parsed>(&outcome); parsed != nullptr && parsed->options.logfile) {
        warn_logfile_deprecated(parsed->options.format);
    }
    return outcome;
}

}  // namespace golden
