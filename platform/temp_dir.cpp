#include "platform/temp_dir.h"
#include "platform/temp_dir.internal.h"

#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/live_resources.h"
#include "platform/random_text.h"

namespace golden::platform {

namespace {

constexpr std::string_view kNamePrefix = ".tmp";
constexpr std::size_t kRandomNameLength = 6;
// 62^6 names make a clash unlikely; this many clashes in a row means the directory is flooded.
constexpr int kMaxAttempts = 1 << 16;

std::string random_name() {
    return std::string(kNamePrefix) +
           random_text("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", kRandomNameLength);
}

// Removes the directory before leaving the register, so that a clean-up that begins in between
// still finds it.
void release(const std::filesystem::path& root) {
    remove_directory_tree(root);
    live_resources().remove_path(root);
}

}  // namespace

Result<TempDir> TempDir::create() {
    std::error_code error;
    const std::filesystem::path given = std::filesystem::temp_directory_path(error);
    if (error) {
        return IoError::from_os(error.value());
    }
    // A relative TMPDIR would name another place once a child starts in another directory.
    const std::filesystem::path parent = std::filesystem::absolute(given, error);
    if (error) {
        return IoError::from_os(error.value());
    }

    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        std::filesystem::path candidate = parent / random_name();
        Status made;
        live_resources().create_path(candidate, [&] {
            made = create_private_directory(candidate);
            return made.ok();
        });
        if (made) {
            return TempDir(std::move(candidate));
        }
        if (made.error().kind() != ErrorKind::AlreadyExists) {
            return made.error();
        }
    }
    return IoError::with_text(ErrorKind::AlreadyExists, "too many temporary files exist");
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        if (!path_.empty()) {
            release(path_);
        }
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

std::filesystem::path TempDir::keep() && {
    live_resources().remove_path(path_);
    return std::exchange(path_, {});
}

TempDir::~TempDir() {
    if (!path_.empty()) {
        release(path_);
    }
}

}  // namespace golden::platform
