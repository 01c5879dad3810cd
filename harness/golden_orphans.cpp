/*
 * Collects the paths of golden files as cases read them, then lists the folder's other files in a
 * warning with commands to remove them. The warning reflects only what was noted before it is
 * asked for, so it belongs after the last case. One mutex guards the set of paths between worker
 * threads, and it stays held while the folder is listed.
 */
#include "harness/golden_orphans.h"

#include <algorithm>
#include <system_error>

#include "harness/project_paths.h"
#include "harness/shell_word.h"

namespace golden {

namespace fs = std::filesystem;

void GoldenFilesRead::note(const fs::path& path) {
    const std::scoped_lock lock(mutex_);
    paths_.insert(path);
}

std::vector<fs::path> GoldenFilesRead::unread_in(const fs::path& folder) {
    const std::scoped_lock lock(mutex_);
    return unread_files(folder, paths_);
}

std::vector<fs::path> unread_files(const fs::path& folder, const std::set<fs::path>& read) {
    std::vector<fs::path> names;
    std::error_code error;
    // The error_code forms keep a failed listing from throwing; the loop then just ends.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path name = entry->path().filename();
        // Paths match by their spelling, not by the file they lead to, so note must be given paths
        // built on the same folder.
        if (!entry->is_directory(error) && !read.contains(folder / name)) {
            names.push_back(name);
        }
    }
    // A directory is listed in no fixed order; sorting keeps the warning the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string orphan_warning(const fs::path& folder, const std::vector<fs::path>& names) {
    const bool one = names.size() == 1;
    std::string text = "warning: no case read " + std::to_string(names.size()) + (one ? " file" : " files") +
                       " in the golden folder " + display_text(folder) + ":\n";
    std::vector<fs::path> paths;
    for (const fs::path& name : names) {
        text += "    " + display_text(name) + "\n";
        // The list shows bare names, but the removal commands need the folder too, to work from
        // any directory where that folder resolves.
        paths.push_back(folder / name);
    }
    return text + (one ? "To remove it, run:\n" : "To remove them, run:\n") + removal_command_lines(paths);
}

std::string cmd_removal_command(const std::vector<std::string>& paths) {
    std::string command = "del";
    for (const std::string& path : paths) {
        command += " " + cmd_quoted_path(path);
    }
    return command;
}

std::string powershell_removal_command(const std::vector<std::string>& paths) {
    std::string command;
    for (const std::string& path : paths) {
        command += (command.empty() ? "" : "; ") + std::string("Remove-Item -LiteralPath ") + powershell_quoted(path);
    }
    return command;
}

std::string orphaned_golden_files_warning(const SuiteSettings& settings, GoldenFilesRead& read) {
    // A refused project root gives no folder to look in.
    if (!settings.project_root.refusal.empty()) {
        return {};
    }
    const fs::path folder = golden_dir_in(settings.project_root.path);
    const std::vector<fs::path> names = read.unread_in(folder);
    return names.empty() ? std::string() : orphan_warning(folder, names);
}

}  // namespace golden
