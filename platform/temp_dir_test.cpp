/*
 * Follows a TempDir on the real file system through creation, release, move and keep. The last
 * three tests copy the path out and look at the disk after an inner scope has ended, because
 * destruction is what removes the directory.
 */
#include "platform/temp_dir.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace golden::platform {
namespace {

namespace fs = std::filesystem;

TEST(TempDirTest, DirectoriesAreFreshEmptyAndPrivate) {
    TempDir first = TempDir::create().value();
    TempDir second = TempDir::create().value();
    EXPECT_NE(first.path(), second.path());
    for (const TempDir* dir : {&first, &second}) {
        // Windows gives the temporary directory with a trailing separator.
        EXPECT_EQ(dir->path().parent_path() / "", fs::temp_directory_path() / "");
        std::string name = dir->path().filename().string();
        // Four characters of ".tmp" plus six random ones.
        ASSERT_EQ(name.size(), 10u) << name;
        EXPECT_EQ(name.substr(0, 4), ".tmp");
        for (char c : name.substr(4)) {
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
        }
        EXPECT_TRUE(fs::is_directory(dir->path()));
        EXPECT_TRUE(fs::is_empty(dir->path()));
    }
}

TEST(TempDirTest, ReleaseRemovesNestedContentEvenBehindReadOnlyDirectories) {
    fs::path path;
    {
        TempDir dir = TempDir::create().value();
        path = dir.path();
        fs::create_directories(path / "a" / "b");
        ASSERT_TRUE(write_file(path / "a" / "b" / "file", "x"));
        fs::create_directories(path / "locked" / "inner");
        ASSERT_TRUE(write_file(path / "locked" / "inner" / "file", "x"));
        // On POSIX an ordinary user cannot remove entries from a directory without write
        // permission, so the first removal fails and release must restore the owner's permissions
        // before its second attempt.
        fs::permissions(path / "locked" / "inner", fs::perms::owner_read | fs::perms::owner_exec);
        fs::permissions(path / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(TempDirTest, MovingHandsOverTheDirectory) {
    TempDir original = TempDir::create().value();
    fs::path path = original.path();
    {
        TempDir moved = std::move(original);
        EXPECT_TRUE(original.path().empty());
        EXPECT_EQ(moved.path(), path);
    }
    // The destructor of moved removed it; original now holds an empty path and will remove
    // nothing.
    EXPECT_FALSE(fs::exists(path));
}

TEST(TempDirTest, KeptDirectoryOutlivesItsRelease) {
    fs::path kept;
    {
        TempDir dir = TempDir::create().value();
        ASSERT_TRUE(write_file(dir.path() / "file", "x"));
        kept = std::move(dir).keep();
        EXPECT_TRUE(dir.path().empty());
    }
    EXPECT_TRUE(fs::exists(kept / "file"));
    // After keep no destructor removes the directory, so the test must do it.
    remove_directory_tree(kept);
}

}  // namespace
}  // namespace golden::platform
