#include "harness/project_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/utf8.h"

namespace golden {

std::filesystem::path built_in_project_root() { return "/projects/tool"; }

namespace {

// The tool must see the very path the suite names: another byte would name another file.
TEST(ProjectPathsPosixTest, ToolSeesThePathsBytesAsTheyAre) {
    for (const std::string bytes : {"/p/back\\slash/vell", "/p/not-text-\xff\xfe/vell", "/p/plain/vell"}) {
        EXPECT_EQ(path_text(std::filesystem::path(bytes)), bytes);
    }
}

TEST(ProjectPathsPosixTest, DisplayShowsBytesThatAreNotTextAsReplacements) {
    EXPECT_EQ(display_text(std::filesystem::path("/p/\xff/vell")), "/p/\xEF\xBF\xBD/vell");
}

}  // namespace
}  // namespace golden
