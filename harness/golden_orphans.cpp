#include "harness/golden_orphans.h"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "platform/env.h"
#include "harness/project_paths.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

struct ReadGoldenFiles {
    std::mutex mutex;
    std::set<fs::path> paths;
};

ReadGoldenFiles& read_golden_files() {
    static ReadGoldenFiles files;
    return files;
}

}  // namespace

void note_golden_file_read(const fs::path& path) {
    ReadGoldenFiles& files = read_golden_files();
    const std::scoped_lock lock(files.mutex);
    files.paths.insert(path);
}

std::vector<fs::path> unread_files(const fs::path& folder, const std::set<fs::path>& read) {
    std::vector<fs::path> names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path name = entry->path().filename();
        if (!entry->is_directory(error) && !read.contains(folder / name)) {
            names.push_back(name);
        }
    }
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
        paths.push_back(folder / name);
    }
    return text + (one ? "To remove it, run:\n    " : "To remove them, run:\n    ") + removal_command(paths) + "\n";
}

std::string orphaned_golden_files_warning() {
    const ProjectRoot root = read_project_root(platform::process_environment_bytes());
    if (!root.refusal.empty()) {
        return {};
    }
    const fs::path folder = golden_dir_in(root.path);
    std::vector<fs::path> names;
    {
        ReadGoldenFiles& files = read_golden_files();
        const std::scoped_lock lock(files.mutex);
        names = unread_files(folder, files.paths);
    }
    return names.empty() ? std::string() : orphan_warning(folder, names);
}

}  // namespace golden
