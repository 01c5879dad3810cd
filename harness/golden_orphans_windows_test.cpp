#include <gtest/gtest.h>

#include <filesystem>

#include "harness/cmd_testing.windows.h"
#include "harness/golden_orphans.h"
#include "harness/project_paths.h"
#include "platform/files.h"
#include "platform/temp_dir.h"

namespace golden {

std::filesystem::path built_in_project_root() { return "C:\\projects\\tool"; }

namespace {

// cmd.exe reads a forward slash as a switch: every separator of the commands is a backslash.
TEST(GoldenOrphansWindowsTest, WarningEndsWithTheCommandsOfBothShells) {
    EXPECT_EQ(orphan_warning(golden_dir_in("C:\\p q"), {"retired.exitcode", "old.stdout"}),
              "warning: no case read 2 files in the golden folder C:\\p q\\tests/golden/vell:\n"
              "    retired.exitcode\n"
              "    old.stdout\n"
              "To remove them, run:\n"
              "    cmd.exe:    del \"C:\\p q\\tests\\golden\\vell\\retired.exitcode\" "
              "\"C:\\p q\\tests\\golden\\vell\\old.stdout\"\n"
              "    PowerShell: Remove-Item -LiteralPath 'C:\\p q\\tests\\golden\\vell\\retired.exitcode'; "
              "Remove-Item -LiteralPath 'C:\\p q\\tests\\golden\\vell\\old.stdout'\n");
}

// Names that cmd.exe or PowerShell would read into: each command names every file as it is. (A %
// is escaped outside the quotes, as Windows' cmd.exe reads a caret there; Wine's cmd keeps the
// caret in the name, so the run here leaves it out.)
TEST(GoldenOrphansWindowsTest, RemovalCommandsNameEachFileAsItIs) {
    platform::Result<platform::TempDir> folder = platform::TempDir::create();
    ASSERT_TRUE(folder.ok());
    std::vector<std::string> paths;
    for (const std::string name : {"c d&e (1).txt", "f^g!h.txt", "i'j;k.txt"}) {
        const std::filesystem::path file = folder.value().path() / name;
        ASSERT_TRUE(platform::write_file(file, ""));
        paths.push_back(hint_path(file));
    }
    const testing_support::RawRun run =
        testing_support::run_raw_command_line("cmd.exe /d /c " + cmd_removal_command(paths), folder.value().path());
    EXPECT_EQ(run.standard_error, "");
    EXPECT_TRUE(std::filesystem::is_empty(folder.value().path()));

    EXPECT_EQ(cmd_removal_command({"C:\\g\\a%OS%b", "C:\\g\\c d&e"}), R"(del "C:\g\a"^%"OS"^%"b" "C:\g\c d&e")");
    EXPECT_EQ(powershell_removal_command({"C:\\g\\it's", "C:\\g\\\xe2\x80\x99q"}),
              "Remove-Item -LiteralPath 'C:\\g\\it''s'; Remove-Item -LiteralPath 'C:\\g\\\xe2\x80\x99\xe2\x80\x99q'");
}

}  // namespace
}  // namespace golden
