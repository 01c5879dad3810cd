/*
 * Reads the environment into one SuiteSettings. Each reader takes a variable's bytes, or nothing
 * when it is unset, and gives a value or the text of a refusal; none of them ends a case. A
 * refusal surfaces later, when a case asks through Setting::or_end_case or SuiteSettings::root
 * with its own position. The project root is read before the tool, because the default tool lies
 * under it and takes over its refusal.
 */
#include "harness/suite_settings.h"

#include <system_error>

#include "harness/project_paths.h"
#include "harness/tool_output_limit.h"
#include "harness/tool_time_limit.h"
#include "platform/debug_text.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDiffVariable = "GOLDEN_DIFF";
constexpr std::string_view kBazelOutputsVariable = "TEST_UNDECLARED_OUTPUTS_DIR";
constexpr std::string_view kBazelActualSubfolder = "golden_actual";
constexpr std::string_view kLeaksVariable = "GOLDEN_LEAKS";

// An exact comparison, so "False", "no" and "off" do not count as off. What follows depends on the
// variable: CI=no still means CI, GOLDEN_DIFF=no leaves hints on, and GOLDEN_UPDATE=no is refused.
bool is_off_value(std::string_view value) { return value.empty() || value == "0" || value == "false"; }

// For messages only: the decoding is lossy, so different bytes may look the same here and the
// result must not be used as a path or compared.
std::string quoted(const std::string& value) { return platform::debug_quoted(platform::decode_utf8_lossy(value)); }

// An empty value counts as unset. In the result a non-empty refusal is what marks the root as
// unusable, since a refused root may still hold a path.
ProjectRoot read_project_root(const std::optional<std::string>& value) {
    if (!value || value->empty()) {
        return {built_in_project_root(), {}};
    }
    const std::string refused = std::string(kProjectRootVariable) + " is " + quoted(*value);
    const std::optional<fs::path> given = platform::path_from_bytes(*value);
    if (!given) {
        return {{}, refused + ", which names no path on this system"};
    }
    std::error_code error;
    // Fixed now, so that a later change of working directory cannot move the root: "proj" read in
    // /work stays /work/proj.
    fs::path root = fs::absolute(*given, error);
    // The error of fs::absolute is tested first, as is_directory would overwrite it. The overloads
    // with an error code report a missing folder as false instead of throwing.
    if (error || !fs::is_directory(root, error)) {
        // The path as given, because root is empty when fs::absolute failed.
        return {*given, refused + ", which names no existing folder"};
    }
    return {std::move(root), {}};
}

// An override wins even over a refused root, which matters only for the default build. Unlike the
// project root, an override that is set but empty is not taken as unset.
Setting<fs::path> read_tool(const std::optional<std::string>& tool_override, const ProjectRoot& root) {
    if (!tool_override) {
        if (!root.refusal.empty()) {
            return Setting<fs::path>::refused(root.refusal);
        }
        return default_tool_path_in(root.path);
    }
    // Asked before the conversion to a path, so that the platform's more exact message wins over
    // the general one below. The fault starts with its own comma and is appended as it is.
    if (const std::string fault = tool_path_fault(*tool_override); !fault.empty()) {
        return Setting<fs::path>::refused(std::string(kToolVariable) + " is " + quoted(*tool_override) + fault);
    }
    std::optional<fs::path> path = platform::path_from_bytes(*tool_override);
    if (!path) {
        return Setting<fs::path>::refused(std::string(kToolVariable) + " is " + quoted(*tool_override) +
                                          ", which names no path on this system");
    }
    return std::move(*path);
}

// CI's value when it says the run is on CI.
std::optional<std::string> ci_value(const platform::EnvLookup& environment) {
    // Gives the value itself, not just yes or no, because read_update quotes it in its refusal.
    std::optional<std::string> ci = environment(kCiVariable);
    if (ci && is_off_value(*ci)) {
        return std::nullopt;
    }
    return ci;
}

bool read_on_ci(const platform::EnvLookup& environment) { return ci_value(environment).has_value(); }

// The order decides the message. Off comes first, so a CI run that does not ask for updates is not
// refused; the spelling comes next, so "yes" is refused for its spelling even on CI. With "1",
// CI=true gives refused and CI=0 gives on. A refused mode still counts as requested, so failed
// checks wait as they do in update mode.
GoldenUpdate read_update(const platform::EnvLookup& environment) {
    const std::optional<std::string> value = environment(kUpdateVariable);
    if (!value || is_off_value(*value)) {
        return {};
    }
    if (*value != "1" && *value != "true") {
        return {UpdateMode::refused, std::string(kUpdateVariable) + " is " + quoted(*value) +
                                         "; set it to 1 to update golden files or to 0 to check them"};
    }
    if (const std::optional<std::string> ci = ci_value(environment)) {
        return {UpdateMode::refused, std::string(kUpdateVariable) + " is set, but " + std::string(kCiVariable) +
                                         " is " + quoted(*ci) + ": CI never rewrites golden files"};
    }
    return {UpdateMode::on, {}};
}

// The first variable that is set and not empty wins, and its name is kept beside the folder.
std::optional<ActualValueFolder> read_actual_value_folder(const platform::EnvLookup& environment) {
    if (std::optional<std::string> value = environment(kActualDirVariable); value && !value->empty()) {
        return ActualValueFolder{std::move(*value), std::string(kActualDirVariable)};
    }
    if (std::optional<std::string> value = environment(kBazelOutputsVariable); value && !value->empty()) {
        // Only Bazel's folder gets the subfolder: /tmp/out becomes /tmp/out/golden_actual.
        return ActualValueFolder{*value + "/" + std::string(kBazelActualSubfolder), std::string(kBazelOutputsVariable)};
    }
    return std::nullopt;
}

Setting<KeepHomes> read_keep_homes(const std::optional<std::string>& value) {
    if (const std::optional<KeepHomes> keep = parse_keep_homes(value)) {
        return *keep;
    }
    // The value is set here, because parse_keep_homes accepts an unset one. If it ever stopped
    // doing so, *value would be undefined behaviour.
    return Setting<KeepHomes>::refused(std::string(kKeepHomesVariable) + " must be failed, all or 0; got " +
                                       quoted(*value));
}

Setting<LeftProcesses> read_leaks(const std::optional<std::string>& value) {
    if (const std::optional<LeftProcesses> leaks = parse_leaks(value)) {
        return *leaks;
    }
    // As in read_keep_homes, *value relies on parse_leaks accepting an unset value.
    return Setting<LeftProcesses>::refused(std::string(kLeaksVariable) + " must be fail or 0; got " + quoted(*value));
}

// "{variable} must be a number of {unit} greater than 0 and at most {largest}, such as {examples};
// got {value}"
std::string limit_refusal(std::string_view variable, std::string_view unit, std::uint64_t largest,
                          std::string_view examples, const std::string& value) {
    return std::string(variable) + " must be a number of " + std::string(unit) + " greater than 0 and at most " +
           std::to_string(largest) + ", such as " + std::string(examples) + "; got " + quoted(value);
}

// Unset means no limit; bytes that are not text are no limit either, and are refused like any other.
Setting<std::optional<ToolTimeLimit>> read_time_limit(const std::optional<std::string>& text) {
    if (!text) {
        // The setting holds a value, which is an empty limit. or_end_case therefore passes and
        // hands the case "no limit" instead of ending it.
        return std::optional<ToolTimeLimit>();
    }
    const std::optional<std::chrono::milliseconds> limit = parse_tool_timeout(*text);
    if (!limit) {
        return Setting<std::optional<ToolTimeLimit>>::refused(
            limit_refusal(kToolTimeoutVariable, "seconds", kLongestToolTimeoutSeconds, "30 or 0.5", *text));
    }
    return std::optional<ToolTimeLimit>(ToolTimeLimit{*text, *limit});
}

Setting<std::uint64_t> read_output_limit(const std::optional<std::string>& text) {
    if (!text) {
        // Unlike the time limit, an unset variable still leaves a bound in force.
        return kDefaultToolOutputLimit;
    }
    const std::optional<std::uint64_t> limit = parse_tool_output_limit(*text);
    if (!limit) {
        return Setting<std::uint64_t>::refused(
            limit_refusal(kToolOutputLimitVariable, "bytes", kLargestToolOutputLimit, "1048576", *text));
    }
    return *limit;
}

}  // namespace

const fs::path& SuiteSettings::root(const SourcePosition& at) const {
    // Tests the refusal and not the path, which may be filled in for a refused root.
    if (!project_root.refusal.empty()) {
        fail_case(project_root.refusal, at);
    }
    return project_root.path;
}

fs::path SuiteSettings::golden_dir(const SourcePosition& at) const { return golden_dir_in(root(at)); }

// Leaves VELL_BINARY aside, so it needs a usable root even when an override makes the `tool`
// setting valid without one.
fs::path SuiteSettings::default_tool(const SourcePosition& at) const { return default_tool_path_in(root(at)); }

// An empty value is not "0" and gives nothing, so read_leaks refuses it.
std::optional<LeftProcesses> parse_leaks(const std::optional<std::string>& value) {
    if (!value || *value == "0") {
        return LeftProcesses::named;
    }
    if (*value == "fail") {
        return LeftProcesses::fail;
    }
    return std::nullopt;
}

// Spellings are exact: "Failed" and "" both give nothing, which read_keep_homes turns into a
// refusal.
std::optional<KeepHomes> parse_keep_homes(const std::optional<std::string>& value) {
    if (!value || *value == "0") {
        return KeepHomes::none;
    }
    if (*value == "failed") {
        return KeepHomes::failed;
    }
    if (*value == "all") {
        return KeepHomes::all;
    }
    return std::nullopt;
}

SuiteSettings read_suite_settings(const platform::EnvLookup& environment) {
    std::optional<std::string> tool_override = environment(kToolVariable);
    std::optional<std::string> project_root_value = environment(kProjectRootVariable);
    ProjectRoot root = read_project_root(project_root_value);
    Setting<fs::path> tool = read_tool(tool_override, root);
    const std::optional<std::string> diff = environment(kDiffVariable);
    // Both raw values are moved only here, after read_project_root and read_tool have read them.
    return {
        .tool_override = std::move(tool_override),
        .project_root_value = std::move(project_root_value),
        .tool = std::move(tool),
        .project_root = std::move(root),
        .update = read_update(environment),
        .on_ci = read_on_ci(environment),
        .hints = !diff || !is_off_value(*diff),
        .actual_values = read_actual_value_folder(environment),
        .keep_homes = read_keep_homes(environment(kKeepHomesVariable)),
        .leaks = read_leaks(environment(kLeaksVariable)),
        .time_limit = read_time_limit(environment(kToolTimeoutVariable)),
        .output_limit = read_output_limit(environment(kToolOutputLimitVariable)),
        .temp_folder = temp_folder_from(environment),
        .profile_variables = profile_variables_from(environment),
    };
}

}  // namespace golden
