#include "harness/golden_expectations.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/failure_hint.h"
#include "platform/files.h"
#include "platform/temp_dir.h"

namespace golden {
namespace {

// What the hint says a bad exit-code file holds: a short one whole, a long one by its start and end
// only, however large it is; the report's message never shows the contents.
TEST(ExpectedExitTest, WhatABadFileHoldsIsShownWholeOnlyWhenShort) {
    const platform::TempDir dir = platform::TempDir::create().value();
    ASSERT_TRUE(platform::write_file(dir.path() / "short.exitcode", "0 1\n"));
    const GoldenValue<int> short_file = expected_exit(dir.path(), "short");
    EXPECT_EQ(short_file.trouble, "holds \"0 1\\n\", which is not an exit code");

    const std::string long_text =
        std::string(kStreamExcerptBytes, 'a') + std::string(100000, 'b') + std::string(kStreamExcerptBytes, 'c');
    ASSERT_TRUE(platform::write_file(dir.path() / "long.exitcode", long_text));
    const GoldenValue<int> long_file = expected_exit(dir.path(), "long");
    EXPECT_EQ(long_file.trouble, "holds \"" + std::string(kStreamExcerptBytes, 'a') +
                                     "\" ... 100000 bytes left out ... \"" + std::string(kStreamExcerptBytes, 'c') +
                                     "\", which is not an exit code");
    EXPECT_EQ(long_file.failure_message, short_file.failure_message);
}

}  // namespace
}  // namespace golden
