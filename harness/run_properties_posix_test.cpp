/*
 * Checks the complete, ordered list of run properties for three environments: nothing set, another
 * tool with another root, and a root that does not exist. Each goes through read_suite_settings,
 * so the reading of the variables is tested along with the list.
 */
#include "harness/run_properties.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/temp_dir.h"
#include "runner/env_testing.h"

namespace golden {
namespace {

// Nested string vectors let EXPECT_EQ compare and print the whole list, order included.
std::vector<std::vector<std::string>> pairs(const std::vector<RunProperty>& properties) {
    std::vector<std::vector<std::string>> named;
    for (const RunProperty& property : properties) {
        named.push_back({property.name, property.value});
    }
    return named;
}

TEST(RunPropertiesPosixTest, NameTheToolWhereItCameFromTheGoldenFolderAndTheRoot) {
    const platform::TempDir other = platform::TempDir::create().value();
    const std::string root = other.path().string();
    using Pairs = std::vector<std::vector<std::string>>;
    // The root /projects/tool is what built_in_project_root returns in
    // project_paths_posix_test.cpp, so this test needs that definition linked in.
    EXPECT_EQ(pairs(tested_run_properties(read_suite_settings(testing_support::env_of({})))),
              (Pairs{{"tool", "/projects/tool/target/debug/vell"},
                     {"tool_source", "default"},
                     {"golden_dir", "/projects/tool/tests/golden/vell"},
                     {"project_root", "/projects/tool"}}));
    // The relative tool path stays relative, and its byte \xff comes out as the three bytes of
    // U+FFFD. Only this case sets a tool, so only here is shell_line_tool expected, under the new
    // root.
    EXPECT_EQ(pairs(tested_run_properties(read_suite_settings(
                  testing_support::env_of({{"VELL_BINARY", "bin/vell-\xff"}, {"GOLDEN_PROJECT_ROOT", root}})))),
              (Pairs{{"tool", "bin/vell-\xEF\xBF\xBD"},
                     {"tool_source", "VELL_BINARY"},
                     {"shell_line_tool", root + "/target/debug/vell"},
                     {"golden_dir", root + "/tests/golden/vell"},
                     {"project_root", root}}));
    // Every case fails on such a root; the file still says which one was asked for.
    EXPECT_EQ(pairs(tested_run_properties(
                  read_suite_settings(testing_support::env_of({{"GOLDEN_PROJECT_ROOT", "/missing"}})))),
              (Pairs{{"tool", "/missing/target/debug/vell"},
                     {"tool_source", "default"},
                     {"golden_dir", "/missing/tests/golden/vell"},
                     {"project_root", "/missing"}}));
}

}  // namespace
}  // namespace golden
