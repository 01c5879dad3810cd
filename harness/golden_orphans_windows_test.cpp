#include <gtest/gtest.h>

#include <filesystem>

#include "harness/golden_orphans.h"
#include "harness/project_paths.h"

namespace golden {

std::filesystem::path built_in_project_root() { return "C:\\projects\\tool"; }

namespace {

// cmd.exe reads a forward slash as a switch: every separator of the command is a backslash.
TEST(GoldenOrphansWindowsTest, WarningEndsWithTheDelCommand) {
    EXPECT_EQ(
        orphan_warning(golden_dir_in("C:\\p q"), {"retired.exitcode", "old.stdout"}),
        "warning: no case read 2 files in the golden folder C:\\p q\\tests/golden/vell:\n"
        "    retired.exitcode\n"
        "    old.stdout\n"
        "To remove them, run:\n"
        "    del \"C:\\p q\\tests\\golden\\vell\\retired.exitcode\" \"C:\\p q\\tests\\golden\\vell\\old.stdout\"\n");
}

}  // namespace
}  // namespace golden
