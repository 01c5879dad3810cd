#include "platform/temp_dir.h"

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

TEST(TempDirPlatformTest, OnlyTheOwnerMayUseTheDirectory) {
    TempDir dir = TempDir::create().value();
    EXPECT_EQ(std::filesystem::status(dir.path()).permissions(), std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace golden::platform
