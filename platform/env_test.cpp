/*
 * Checks that an empty name and one holding '=' read as unset.
 */
#include "platform/env.h"

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

TEST(EnvTest, NamesThatCannotExistAreUnset) {
    EXPECT_EQ(env_var(""), std::nullopt);
    EXPECT_EQ(env_var("PATH=x"), std::nullopt);
}

}  // namespace
}  // namespace golden::platform
