// What temp_dir.cpp asks of each platform's temp_dir file; no other file of the project needs it.
#pragma once

#include <filesystem>

#include "platform/result.h"

namespace golden::platform {

// Implemented once per platform: creates `path` as a directory that only its owner may use.
// Fails with AlreadyExists when the name is taken.
Status create_private_directory(const std::filesystem::path& path);

#ifdef _WIN32
// Removes `root` with everything in it, never going through a junction or link: each is removed
// itself (temp_dir.windows.cpp). Errors are ignored.
void remove_tree_without_following_links(const std::filesystem::path& root);
#endif

}  // namespace golden::platform
