#include "platform/temp_dir.h"
#include "platform/temp_dir.internal.h"

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

// TempDir::create retries on AlreadyExists alone, so the Windows codes must map to it.
TEST(TempDirWindowsTest, PrivateDirectoryReportsTakenNamesAndMissingParents) {
    TempDir dir = TempDir::create().value();
    const std::filesystem::path inner = dir.path() / "inner";
    ASSERT_TRUE(create_private_directory(inner));
    EXPECT_TRUE(std::filesystem::is_directory(inner));

    Status taken = create_private_directory(inner);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind(), ErrorKind::AlreadyExists);

    Status no_parent = create_private_directory(dir.path() / "missing" / "inner");
    ASSERT_FALSE(no_parent);
    EXPECT_EQ(no_parent.error().kind(), ErrorKind::NotFound);
}

}  // namespace
}  // namespace golden::platform
