/*
 * Asks the system for the path of the running test program and checks that it is absolute and
 * names a real file.
 */
#include "platform/current_executable.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

TEST(CurrentExecutableTest, NamesThisTestProgramByAbsolutePath) {
    Result<std::filesystem::path> path = current_executable_path();
    ASSERT_TRUE(path) << path.error().diagnostic();
    EXPECT_TRUE(path.value().is_absolute()) << path.value();
    EXPECT_TRUE(std::filesystem::is_regular_file(path.value())) << path.value();
    // The stem drops an extension, so "platform_tests.exe" passes as well.
    EXPECT_EQ(path.value().stem(), "platform_tests");
}

}  // namespace
}  // namespace golden::platform
