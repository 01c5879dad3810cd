// A fresh, empty directory inside the system's temporary directory, removed with its contents
// when released (errors during removal are ignored). While it lives it is in the process's register
// of live resources, so that a run which ends before its cases do still removes it.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace golden::platform {

class TempDir {
public:
    // Makes ".tmp" followed by random letters and digits under the temporary directory (TMPDIR
    // honoured on POSIX, made absolute against the working directory), retrying with a new name while
    // one is taken; when fresh names run out, the error text is "too many temporary files exist".
    // Once the register of live resources is closed, the calling thread is held until the process
    // ends.
    static Result<TempDir> create();

    TempDir(TempDir&&) noexcept;
    TempDir& operator=(TempDir&&) noexcept;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }

    // Leaves the directory where it is, for the user to look into: off the register of live
    // resources, so that no clean-up removes it, and no longer removed on release. A clean-up
    // already under way removes it all the same.
    std::filesystem::path keep() &&;

private:
    explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;  // empty once moved from
};

// Removes `root` with everything in it, never going through a link: a link to a directory (on
// Windows also a junction) is removed itself, not what it leads to. On POSIX, directories without
// write or search permission are given back to their owner when the first attempt fails; on
// Windows, a read-only file with no other name is made writable. Errors are ignored.
void remove_directory_tree(const std::filesystem::path& root);

}  // namespace golden::platform
