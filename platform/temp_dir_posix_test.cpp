/*
 * Checks on POSIX that a TempDir has owner-only permissions and an absolute path. The second test
 * changes TMPDIR for the whole process, so it restores it before checking the result.
 */
#include "platform/temp_dir.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

TEST(TempDirPlatformTest, OnlyTheOwnerMayUseTheDirectory) {
    TempDir dir = TempDir::create().value();
    EXPECT_EQ(std::filesystem::status(dir.path()).permissions(), std::filesystem::perms::owner_all);
}

// A child started in another directory must find its home all the same.
TEST(TempDirPlatformTest, RelativeTmpdirGivesAnAbsolutePath) {
    const TempDir parent = TempDir::create().value();
    const char* previous = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer from getenv; nullopt records that the
    // variable was unset.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    const std::filesystem::path relative = std::filesystem::relative(parent.path());
    ASSERT_TRUE(relative.is_relative());
    ::setenv("TMPDIR", relative.c_str(), 1);
    const Result<TempDir> made = TempDir::create();
    if (saved) {
        ::setenv("TMPDIR", saved->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(made->path().is_absolute()) << made->path();
    // Compares the directories themselves, since the absolute path may still contain ".." parts.
    EXPECT_TRUE(std::filesystem::equivalent(made->path().parent_path(), parent.path()));
}

}  // namespace
}  // namespace golden::platform
