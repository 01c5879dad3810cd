// Golden files that no case reads. A run in which every case ran and passed has read every golden
// file that its cases use, so whatever else stands in the golden folder is left over from cases
// that were renamed or removed.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "harness/suite_settings.h"

namespace golden {

// The golden files the cases of one process read.
class GoldenFilesRead {
public:
    // Any worker thread may call it.
    void note(const std::filesystem::path& path);

    // The files in `folder` that no case read so far (unread_files).
    std::vector<std::filesystem::path> unread_in(const std::filesystem::path& folder);

private:
    std::mutex mutex_;
    std::set<std::filesystem::path> paths_;
};

// The names of the files in `folder` (not of its folders) whose paths are not in `read`, sorted.
// A folder that cannot be listed has none.
std::vector<std::filesystem::path> unread_files(const std::filesystem::path& folder,
                                                const std::set<std::filesystem::path>& read);

// The warning for these files of `folder`: each name on a line of its own, then the command line
// that removes them. `names` is not empty.
std::string orphan_warning(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& names);

// The lines that remove these files, each indented by four blanks: on POSIX `rm --` and each path
// as a shell word; on Windows the cmd.exe and the PowerShell forms below. Implemented once per
// platform.
std::string removal_command_lines(const std::vector<std::filesystem::path>& paths);

// `del` and each path as cmd.exe reads it (cmd_quoted_path).
std::string cmd_removal_command(const std::vector<std::string>& paths);

// `Remove-Item -LiteralPath` for each path, which takes one as it is, in PowerShell's quotes.
std::string powershell_removal_command(const std::vector<std::string>& paths);

// The warning about the files in this run's golden folder that no case read so far; empty when
// there are none, or when the project root is refused (every case failed then).
std::string orphaned_golden_files_warning(const SuiteSettings& settings, GoldenFilesRead& read);

}  // namespace golden
