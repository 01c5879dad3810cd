#include "platform/files.h"

#include <gtest/gtest.h>

#include "platform/temp_dir.h"

namespace golden::platform {
namespace {

// Opening a directory for writing is refused with its own kind.
TEST(FilesPlatformTest, WritingOverADirectoryFailsWithIsADirectory) {
    TempDir dir = TempDir::create().value();
    Status into_directory = write_file(dir.path(), "x");
    ASSERT_FALSE(into_directory);
    EXPECT_EQ(into_directory.error().kind(), ErrorKind::IsADirectory);
}

}  // namespace
}  // namespace golden::platform
