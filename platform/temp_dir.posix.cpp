#include <sys/stat.h>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/temp_dir.h"
#include "platform/temp_dir.internal.h"

namespace golden::platform {

namespace {

// A directory without write or search permission blocks removal of what it holds; give every
// directory in the tree back to its owner before a second attempt.
void make_tree_removable(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::recursive_directory_iterator entries(root, ignored), end;
    for (; !ignored && entries != end; entries.increment(ignored)) {
        if (entries->is_directory(ignored) && !entries->is_symlink(ignored)) {
            fs::permissions(entries->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        ignored.clear();
    }
}

}  // namespace

void remove_directory_tree(const std::filesystem::path& root) {
    std::error_code error;
    std::filesystem::remove_all(root, error);
    if (!error) {
        return;
    }
    make_tree_removable(root);
    std::filesystem::remove_all(root, error);
}

Status create_private_directory(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0700) != 0) {
        return last_os_error();
    }
    return {};
}

}  // namespace golden::platform
