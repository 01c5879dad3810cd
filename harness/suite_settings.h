// Every setting of the harness, read from the environment once, when the suite starts, and here
// alone: each variable is named once, in this unit (suite_settings.*). A value a variable does not take
// is kept as a refusal, and reported by the case's call that needs the setting, so that every case
// fails where it would use it.
//
// VELL_BINARY: the tool the direct runs start, used as given (on POSIX its bytes as they are); else
// the project's default build. A value that names no path on this system is refused.
// GOLDEN_PROJECT_ROOT: the project root, unless unset or empty (then the built-in one), made
// absolute against the working directory; a value that names no existing folder is refused, never
// replaced by the built-in root.
// GOLDEN_UPDATE: "1" or "true" turns update mode on; unset, "", "0" or "false" leaves it off. Any
// other value is refused rather than guessed at, and so is update mode on a CI machine (CI holding
// anything but "", "0" or "false"): there the checks fail as usual, each with a line saying why
// nothing was rewritten, so that no expected output is ever accepted unseen.
// GOLDEN_DIFF: a failure report is preceded by a hint (failure_hint.h), unless GOLDEN_DIFF is "",
// "0" or "false" (for reports of exactly the checks' own bytes).
// GOLDEN_ACTUAL_DIR: the folder where the actual value of each failed comparison with a golden file
// is saved under the golden file's own name, for a run update mode would accept; under Bazel, with
// GOLDEN_ACTUAL_DIR unset or empty, golden_actual/ under TEST_UNDECLARED_OUTPUTS_DIR. Allowed on
// CI, which is where it serves.
// GOLDEN_KEEP_HOMES: "failed" keeps the home of each case that failed, "all" every home; unset or
// "0" removes them as usual. Any other value, empty too, is refused where a case makes its home.
// GOLDEN_TOOL_TIMEOUT and GOLDEN_OUTPUT_LIMIT: the bounds on each tool run (tool_time_limit.h,
// tool_output_limit.h), refused where a case runs the tool.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "runner/failure_report.h"
#include "runner/source_position.h"

namespace golden {

inline constexpr std::string_view kToolVariable = "VELL_BINARY";
inline constexpr std::string_view kProjectRootVariable = "GOLDEN_PROJECT_ROOT";
inline constexpr std::string_view kUpdateVariable = "GOLDEN_UPDATE";
inline constexpr std::string_view kToolTimeoutVariable = "GOLDEN_TOOL_TIMEOUT";
inline constexpr std::string_view kToolOutputLimitVariable = "GOLDEN_OUTPUT_LIMIT";
inline constexpr std::string_view kActualDirVariable = "GOLDEN_ACTUAL_DIR";
inline constexpr std::string_view kCiVariable = "CI";
inline constexpr std::string_view kKeepHomesVariable = "GOLDEN_KEEP_HOMES";

// A setting's value, or the refusal of the value its variable holds.
template <typename Value>
class Setting {
public:
    Setting(Value value) : value_(std::move(value)) {}
    static Setting refused(std::string refusal) { return Setting(std::move(refusal), nullptr); }

    const std::optional<Value>& value() const { return value_; }
    const std::string& refusal() const { return refusal_; }

    // The value; a refused setting ends the case at `at` with its refusal.
    const Value& or_end_case(const SourcePosition& at) const {
        if (!value_) {
            fail_case(refusal_, at);
        }
        return *value_;
    }

private:
    Setting(std::string refusal, std::nullptr_t) : refusal_(std::move(refusal)) {}

    std::optional<Value> value_;
    std::string refusal_;
};

// The project root, refused or not; a refused root's path is the value as far as it names a path,
// so that the results file says which root was asked for.
struct ProjectRoot {
    std::filesystem::path path;
    std::string refusal;
};

enum class UpdateMode { off, on, refused };

struct GoldenUpdate {
    UpdateMode mode = UpdateMode::off;
    std::string refusal;  // why nothing may be rewritten, when refused

    bool requested() const { return mode != UpdateMode::off; }
};

// Where the actual values of failed comparisons go, and the variable that chose the folder.
struct ActualValueFolder {
    std::string path;  // the variable's bytes, with the subfolder under Bazel's
    std::string variable;
};

enum class KeepHomes { none, failed, all };

// What becomes of a case that leaves processes running (GOLDEN_LEAKS): they are killed either way,
// and named on standard error; with `fail` the case fails too.
enum class LeftProcesses { named, fail };

// GOLDEN_TOOL_TIMEOUT as given, and the limit it sets on every tool run.
struct ToolTimeLimit {
    std::string text;
    std::chrono::milliseconds limit;
};

// The system's temporary folder, where homes are made, what chose it (TMPDIR, on Windows TMP or
// TEMP, else the system's default), and the variable that moves it.
struct TempFolder {
    std::string path;
    std::string chosen_by;  // "TMPDIR names", "by default (TMPDIR is unset)"
    std::string variable;
};

// A variable by which the tool would find one of its user's own folders (settings, data, state,
// caches), and its value for a sandbox home, which keeps the tool's files there inside the home.
struct ProfileVariable {
    std::string_view name;
    std::string (*in_home)(const std::filesystem::path& home);
};

struct SuiteSettings {
    std::optional<std::string> tool_override;       // VELL_BINARY's bytes, when set
    std::optional<std::string> project_root_value;  // GOLDEN_PROJECT_ROOT's bytes, when set
    Setting<std::filesystem::path> tool;            // the override's path, or the default build
    ProjectRoot project_root;
    GoldenUpdate update;
    bool on_ci = false;  // CI, as update mode reads it
    bool hints = true;   // GOLDEN_DIFF
    std::optional<ActualValueFolder> actual_values;
    Setting<KeepHomes> keep_homes = KeepHomes::none;
    Setting<LeftProcesses> leaks = LeftProcesses::named;
    Setting<std::optional<ToolTimeLimit>> time_limit = std::optional<ToolTimeLimit>();
    Setting<std::uint64_t> output_limit;
    TempFolder temp_folder;
    std::vector<ProfileVariable> profile_variables;

    // The root, the golden folder and the default build under it; a refused root ends the case at `at`.
    const std::filesystem::path& root(const SourcePosition& at) const;
    std::filesystem::path golden_dir(const SourcePosition& at) const;
    std::filesystem::path default_tool(const SourcePosition& at) const;

    // With hints, update mode or saved actual values on, a failed check waits for the other checks
    // of its run, so that the hint shows every mismatch and update mode writes only a whole run.
    bool failed_checks_wait() const { return hints || update.requested() || actual_values.has_value(); }
};

// GOLDEN_KEEP_HOMES's values, unset included; nothing for a value it does not take.
std::optional<KeepHomes> parse_keep_homes(const std::optional<std::string>& value);

// GOLDEN_LEAKS's values, unset included; nothing for a value it does not take.
std::optional<LeftProcesses> parse_leaks(const std::optional<std::string>& value);

SuiteSettings read_suite_settings(const platform::EnvLookup& environment);

// The end of the refusal of a tool path that this system cannot take as it stands (", which names
// no path on this system: ..."); empty when it can. On POSIX any bytes may name a path; no Windows
// path holds a quote, which cmd.exe's `set VELL_BINARY="C:\..."` leaves in the value. Implemented
// once per platform.
std::string tool_path_fault(std::string_view value);

// Where the system makes temporary folders, by the variables it reads for them. Implemented once
// per platform.
TempFolder temp_folder_from(const platform::EnvLookup& environment);

// The profile variables that the tool gets beside the five of the sandbox (sandbox_home.h): on
// POSIX those of XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME and XDG_CACHE_HOME that the
// suite's own environment sets, so that the user's folders they name stay out of reach (one that
// is unset already means a folder under HOME); on Windows APPDATA, LOCALAPPDATA, HOMEDRIVE and
// HOMEPATH, always. Implemented once per platform.
std::vector<ProfileVariable> profile_variables_from(const platform::EnvLookup& environment);

}  // namespace golden
