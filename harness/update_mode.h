// Update mode and the saved actual values: what the failed checks of a run write to disk, once
// the run's checks are all judged (case_record.h). Update mode writes a run's golden files only
// when every failed check of the run has one to write; the actual values of such a run, when update
// mode did not write them, go to the folder GOLDEN_ACTUAL_DIR names (suite_settings.h), which keeps
// of each case only what its last run gave.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "harness/failed_check.h"
#include "harness/suite_settings.h"

namespace golden {

// Writes the run's golden files when nothing else fails, else says for each why it did not; true
// when it wrote them all, so that the run now passes.
bool accept_in_update_mode(const GoldenUpdate& update, const std::vector<FailedCheck>& failures);

// Saves the actual value of each failed comparison with a golden file when update mode would
// accept the run (every failed check has a golden file to write), so that copying the folder over
// the golden files accepts no more than update mode does; nothing otherwise. Returns the names of
// the files saved.
std::vector<std::string> save_actual_values(const ActualValueFolder& folder, const std::vector<FailedCheck>& failures);

// Replaces {folder}/{the golden file's name} with `bytes` in one step, making the folder first; when
// it cannot, says so in one line through the print facility, into the running case's output, and
// returns false.
bool save_actual_value(const ActualValueFolder& folder, const std::filesystem::path& golden_path,
                       std::string_view bytes);

// Removes {folder}/{name} for the name of each of a case's golden files that is not in `saved`: what
// an earlier run of the case left there, which this run's values no longer back. Only a plain file
// goes; a link, a folder or any other file of that name stays, as does every other name.
void remove_stale_actual_values(const ActualValueFolder& folder, const std::vector<std::filesystem::path>& golden_paths,
                                const std::vector<std::string>& saved);

// For a golden file whose check would fail, with update mode requested: replaces the file with
// `bytes` in one step, creating its missing folders, and says "updated {display_path}", or says in
// one line why it did not. The line goes through the print facility, into the running case's
// captured output; "updated" lines also go straight to standard error while the output is
// captured. True when the file now holds `bytes`, so that the check will pass.
bool update_golden_file(const GoldenUpdate& update, const std::filesystem::path& path, std::string_view display_path,
                        std::string_view bytes);

}  // namespace golden
