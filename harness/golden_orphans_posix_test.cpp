/*
 * Checks which files of a golden folder count as unread, and the exact warning that lists them
 * with a command to remove them. The first test works on a real temporary folder; the others only
 * compare text, so their paths need not exist.
 */
#include "harness/golden_orphans.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "platform/files.h"
#include "platform/temp_dir.h"

namespace golden {
namespace {

namespace fs = std::filesystem;

TEST(GoldenOrphansPosixTest, UnreadFilesAreTheFolderFilesNotRead) {
    const platform::TempDir dir = platform::TempDir::create().value();
    for (const char* name : {"setup.exitcode", "retired.exitcode", "list_empty.stdout", "a.stdout"}) {
        ASSERT_TRUE(platform::write_file(dir.path() / name, "0\n"));
    }
    fs::create_directory(dir.path() / "nested");
    // The set holds full paths, while the result holds bare names. missing.exitcode was read but
    // is not in the folder, and must not show up in the result.
    const std::set<fs::path> read{dir.path() / "setup.exitcode", dir.path() / "list_empty.stdout",
                                  dir.path() / "missing.exitcode"};

    // The vector compares in order, so the names must come back sorted, whatever order the folder
    // is listed in. The subfolder nested is left out.
    EXPECT_EQ(unread_files(dir.path(), read), (std::vector<fs::path>{"a.stdout", "retired.exitcode"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_EQ(unread_files(dir.path() / "missing", {}), std::vector<fs::path>{});
}

TEST(GoldenOrphansPosixTest, WarningNamesEachFileAndTheCommandThatRemovesThem) {
    EXPECT_EQ(orphan_warning("/p/tests/golden/vell", {"retired.exitcode"}),
              "warning: no case read 1 file in the golden folder /p/tests/golden/vell:\n"
              "    retired.exitcode\n"
              "To remove it, run:\n"
              "    rm -- /p/tests/golden/vell/retired.exitcode\n");
    // The blank forces quotes around both paths, and the quote in -old's is spelled '\'': close,
    // escaped quote, open again.
    EXPECT_EQ(orphan_warning("/p q/tests/golden/vell", {"-old's.stdout", "retired.exitcode"}),
              "warning: no case read 2 files in the golden folder /p q/tests/golden/vell:\n"
              "    -old's.stdout\n"
              "    retired.exitcode\n"
              "To remove them, run:\n"
              "    rm -- '/p q/tests/golden/vell/-old'\\''s.stdout' '/p q/tests/golden/vell/retired.exitcode'\n");
}

// A name that is not UTF-8 is listed in its display form, but the command names its bytes: pasted,
// it removes that file and no other.
TEST(GoldenOrphansPosixTest, CommandNamesTheBytesOfANameThatIsNotText) {
    EXPECT_EQ(orphan_warning("/p/tests/golden/vell", {fs::path("old\xff.stdout")}),
              "warning: no case read 1 file in the golden folder /p/tests/golden/vell:\n"
              "    old\xef\xbf\xbd.stdout\n"
              "To remove it, run:\n"
              "    rm -- /p/tests/golden/vell/old\"$(printf '\\377')\".stdout\n");
}

}  // namespace
}  // namespace golden
