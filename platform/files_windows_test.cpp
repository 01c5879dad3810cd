#include "platform/files.h"

#include <gtest/gtest.h>

#include "platform/temp_dir.h"

namespace golden::platform {
namespace {

// Windows refuses to open a directory as a file: access denied.
TEST(FilesPlatformTest, WritingOverADirectoryFailsWithPermissionDenied) {
    TempDir dir = TempDir::create().value();
    Status into_directory = write_file(dir.path(), "x");
    ASSERT_FALSE(into_directory);
    EXPECT_EQ(into_directory.error().kind(), ErrorKind::PermissionDenied);
}

}  // namespace
}  // namespace golden::platform
