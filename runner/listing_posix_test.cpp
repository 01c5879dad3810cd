#include "runner/listing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/testing.h"

namespace golden {
namespace {

// A device that is always full exists on POSIX systems only.
TEST(ListingOutput, AFullStandardOutputIsAnOutputError) {
    TestEntry entry;
    entry.name = "alpha";
    entry.body = [] { return std::optional<std::string>{}; };
    const std::vector<TestEntry> entries{entry};
    testing_support::RedirectedStandardOutput redirect("/dev/full");
    platform::Status status = list_cases({}, entries);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().diagnostic(), "Os { code: 28, kind: StorageFull, message: \"No space left on device\" }");
}

}  // namespace
}  // namespace golden
