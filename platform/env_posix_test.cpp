/*
 * Sets real variables in the test process and reads them back, both directly and through the
 * lookup functions. Values cover plain text, the empty string and bytes that are not UTF-8.
 */
#include "platform/env.h"

#include <unistd.h>
#include <cstdlib>

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

// A name of this process alone, so tests running side by side never share a variable.
std::string unique_name(std::string_view role) {
    // The role keeps the tests of one process apart, the process id those of different processes.
    return "GOLDEN_ENV_TEST_" + std::string(role) + "_" + std::to_string(::getpid());
}

TEST(EnvTest, ReadsSetVariablesIncludingEmptyOnes) {
    std::string name = unique_name("SET");
    ::setenv(name.c_str(), "value \xC3\xA9", 1);
    EXPECT_EQ(env_var(name), "value \xC3\xA9");
    EXPECT_EQ(process_environment()(name), "value \xC3\xA9");
    ::setenv(name.c_str(), "", 1);
    // Set but empty gives an empty string, which differs from the nullopt of an unset variable.
    EXPECT_EQ(env_var(name), "");
    ::unsetenv(name.c_str());
    EXPECT_EQ(env_var(name), std::nullopt);
}

TEST(EnvTest, ValueThatIsNotUtf8CountsAsUnset) {
    std::string name = unique_name("BAD");
    ::setenv(name.c_str(), "bad \xFF byte", 1);
    // The byte 0xFF occurs nowhere in valid UTF-8, so the whole value is refused, not just that
    // byte.
    EXPECT_EQ(env_var(name), std::nullopt);
    EXPECT_EQ(process_environment()(name), std::nullopt);
    ::unsetenv(name.c_str());
}

TEST(EnvTest, BytesOfAValueAreKeptWhateverTheyAre) {
    std::string name = unique_name("BYTES");
    ::setenv(name.c_str(), "bad \xFF byte", 1);
    EXPECT_EQ(env_bytes(name), "bad \xFF byte");
    EXPECT_EQ(process_environment_bytes()(name), "bad \xFF byte");
    ::unsetenv(name.c_str());
    EXPECT_EQ(env_bytes(name), std::nullopt);
}

}  // namespace
}  // namespace golden::platform
