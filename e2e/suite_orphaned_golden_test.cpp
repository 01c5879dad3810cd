// Golden files that no case reads, as a user of the built suite sees them: a run of every case,
// each passing, names them on standard error after its summary with the command that removes
// them; any other run says nothing, and the exit status is the run's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"

namespace golden::e2e {
namespace {

class OrphanedGoldenFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_.install_tool(STAND_IN_VELL_PATH);
        root_.write_golden("retired.exitcode", "0\n");
    }

    E2eRoot root_;
};

TEST_F(OrphanedGoldenFiles, RunOfEveryCaseNamesThemAfterItsSummary) {
    root_.write_golden("renamed.stdout", "");
    const Execution run = run_executable(GOLDEN_VELL_E2E_PATH, {});

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.standard_output.find("test result: ok."), std::string::npos) << run.standard_output;
    const std::string folder = E2eRoot::golden_dir().string();
    EXPECT_EQ(run.standard_error, "warning: no case read 2 files in the golden folder " + folder +
                                      ":\n"
                                      "    renamed.stdout\n"
                                      "    retired.exitcode\n"
                                      "To remove them, run:\n"
                                      "    rm -- " +
                                      folder + "/renamed.stdout " + folder + "/retired.exitcode\n");
}

TEST_F(OrphanedGoldenFiles, AnyOtherRunSaysNothing) {
    struct Case {
        std::vector<std::string> arguments;
        Environment environment;
        int exit_code;
    };
    const std::vector<Case> cases = {
        {{"--exact", "golden_setup"}, {}, 0},
        {{"--skip", "golden_setup"}, {}, 0},
        {{}, {{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "1"}}, 0},
        {{}, {{"TESTBRIDGE_TEST_ONLY", "deliver"}}, 0},
        {{"--list"}, {}, 0},
        // A failed case may have stopped before it read its golden files.
        {{}, {{"VELL_BINARY", FAKE_VELL_PATH}, {"GOLDEN_DIFF", "0"}}, 101},
    };
    for (const Case& c : cases) {
        const Execution run = run_executable(GOLDEN_VELL_E2E_PATH, c.arguments, c.environment);
        EXPECT_EQ(run.exit_code, c.exit_code) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(run.standard_error, "") << ::testing::PrintToString(c.arguments);
    }
}

TEST_F(OrphanedGoldenFiles, NoWarningWhenEveryFileIsRead) {
    root_.remove_golden("retired.exitcode");
    const Execution run = run_executable(GOLDEN_VELL_E2E_PATH, {});

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_error, "");
}

// A name that is not UTF-8: the command spells its bytes, so that pasted into a shell it removes
// that file, and no other.
TEST_F(OrphanedGoldenFiles, CommandRemovesTheFileWhoseNameIsNotText) {
    root_.remove_golden("retired.exitcode");
    root_.write_golden("old\xff.stdout", "");
    const Execution run = run_executable(GOLDEN_VELL_E2E_PATH, {});

    EXPECT_EQ(run.exit_code, 0);
    const std::string folder = E2eRoot::golden_dir().string();
    const std::string command = "rm -- " + folder + "/old\"$(printf '\\377')\".stdout";
    EXPECT_EQ(run.standard_error, "warning: no case read 1 file in the golden folder " + folder +
                                      ":\n"
                                      "    old\xef\xbf\xbd.stdout\n"
                                      "To remove it, run:\n"
                                      "    " +
                                      command + "\n");
    EXPECT_EQ(run_executable("/bin/sh", {"-c", command}).exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists(E2eRoot::golden_dir() / "old\xff.stdout"));
}

}  // namespace
}  // namespace golden::e2e
