// Golden files that can be brought up to date from the tool's own output, and the switches that
// ask for it.
//
// GOLDEN_UPDATE: "1" or "true" turns update mode on; unset, "", "0" or "false" leaves it off. Any
// other value is refused rather than guessed at, and so is update mode on a CI machine (CI holding
// anything but "", "0" or "false"): there the checks fail as usual, each with a line saying why
// nothing was rewritten, so that no expected output is ever accepted unseen.
//
// GOLDEN_ACTUAL_DIR: the actual value of each failed comparison with a golden file (an exit code, a
// standard output) is saved in that folder under the golden file's own name, so that copying the
// folder's files over the golden folder accepts them; under Bazel, with GOLDEN_ACTUAL_DIR unset or
// empty, in golden_actual/ under TEST_UNDECLARED_OUTPUTS_DIR. Allowed on CI, which is where it serves.
//
// GOLDEN_DIFF: a failure report is preceded by a hint (case_runs.h: the mismatches, the runs, the
// command line that accepts them), unless GOLDEN_DIFF is "", "0" or "false" (for reports of
// exactly the checks' own bytes).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace golden {

enum class UpdateMode { off, on, refused };

struct GoldenUpdate {
    UpdateMode mode = UpdateMode::off;
    std::string refusal;  // why nothing may be rewritten, when refused

    bool requested() const { return mode != UpdateMode::off; }
};

GoldenUpdate golden_update_from(const platform::EnvLookup& environment);
bool golden_diff_from(const platform::EnvLookup& environment);

// Where the actual values of failed comparisons go, and the variable that chose the folder.
struct ActualValueFolder {
    std::string path;  // the variable's bytes, with the subfolder under Bazel's
    std::string variable;
};

std::optional<ActualValueFolder> actual_value_folder_from(const platform::EnvLookup& environment);

// Replaces {folder}/{the golden file's name} with `bytes` in one step, making the folder first; when
// it cannot, says so in one line through the print facility, into the running case's output.
void save_actual_value(const ActualValueFolder& folder, const std::filesystem::path& golden_path,
                       std::string_view bytes);

// For a golden file whose check would fail, with update mode requested: replaces the file with
// `bytes` in one step, creating its missing folders, and says "updated {display_path}", or says in
// one line why it did not. The line goes through the print facility, into the running case's
// captured output; "updated" lines also go straight to standard error while the output is
// captured. True when the file now holds `bytes`, so that the check will pass.
bool update_golden_file(const GoldenUpdate& update, const std::filesystem::path& path, std::string_view display_path,
                        std::string_view bytes);

}  // namespace golden
