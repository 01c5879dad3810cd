#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness/cmd_testing.windows.h"
#include "harness/kept_homes.h"
#include "harness/project_paths.h"
#include "platform/files.h"
#include "platform/temp_dir.h"

namespace golden {
namespace {

namespace fs = std::filesystem;

using testing_support::kCmdHostileText;

struct Replay {
    platform::TempDir folder;
    fs::path golden;
    fs::path mark;
};

Replay replay_folder() {
    platform::Result<platform::TempDir> folder = platform::TempDir::create();
    EXPECT_TRUE(folder.ok());
    Replay replay{std::move(folder).value(), {}, {}};
    replay.golden = replay.folder.path() / "setup.exitcode";
    replay.mark = replay.folder.path() / "ready";
    return replay;
}

// One run of the echo tool, with the hostile text as an argument and in a variable, and the checks
// of golden_setup after it: its exit code, its marker on standard error, the file it makes.
std::vector<ReplayRun> echo_run(const Replay& replay, const std::vector<std::pair<std::string, std::string>>& more) {
    std::vector<std::pair<std::string, std::string>> environment = {
        {"ECHO_TOOL_SHOW", "V"}, {"V", kCmdHostileText}, {"ECHO_TOOL_STDERR", "READY:\"t\" &x 5%"}};
    environment.insert(environment.end(), more.begin(), more.end());
    return {{{testing_support::echo_tool_path(), {"two words", kCmdHostileText}, environment},
             {{.kind = ReplayCheck::Kind::exit_code, .run = 1, .file = replay.golden},
              {.kind = ReplayCheck::Kind::standard_error_marker, .run = 1, .text = "READY:\"t\" &x 5%"},
              {.kind = ReplayCheck::Kind::path_exists, .run = 1, .file = replay.mark, .text = "ready.exists()"}}}};
}

testing_support::RawRun run_script(const Replay& replay, const std::vector<ReplayRun>& runs) {
    const fs::path script = replay.folder.path() / "reproduce.cmd";
    EXPECT_TRUE(
        platform::write_file(script, cmd_reproduce_script("golden_setup", hint_path(fs::current_path()), runs)));
    testing_support::RawRun run =
        testing_support::run_raw_command_line("cmd.exe /d /c \"" + hint_path(script) + "\"", replay.folder.path());
    fs::remove(script);
    return run;
}

// cmd.exe runs the script as written: every value and argument reaches the tool as it was, the
// checks that hold say nothing, and the script passes.
TEST(CmdReproduceScriptTest, ValuesReachTheToolAsTheyAreAndPassingChecksPass) {
    const Replay replay = replay_folder();
    ASSERT_TRUE(platform::write_file(replay.golden, "0\r\n"));
    const testing_support::RawRun run =
        run_script(replay, echo_run(replay, {{"ECHO_TOOL_MARK", hint_path(replay.mark)}}));
    EXPECT_EQ(run.standard_output, "[two words]\n[" + kCmdHostileText + "]\nV=[" + kCmdHostileText + "]\n");
    EXPECT_EQ(run.standard_error, "READY:\"t\" &x 5%\ngolden_setup passes: 3 checks.\r\n");
    EXPECT_EQ(run.exit_code, 0u);
    fs::remove(replay.golden);
    fs::remove(replay.mark);
}

// Each failed check is named, and the script's exit status says the case fails.
TEST(CmdReproduceScriptTest, FailedChecksAreNamedAndTheScriptFails) {
    const Replay replay = replay_folder();
    ASSERT_TRUE(platform::write_file(replay.golden, "3\n"));
    const testing_support::RawRun run = run_script(replay, echo_run(replay, {{"ECHO_TOOL_STDERR", "boom"}}));
    EXPECT_EQ(run.standard_error,
              "boom\n"
              "run 1: the tool exited with 0, which " +
                  hint_path(replay.golden) +
                  " does not hold.\r\n"
                  "run 1: standard error lacks \"READY:\"t\" &x 5%\".\r\n"
                  "run 1: `ready.exists()` does not hold: " +
                  hint_path(replay.mark) +
                  " does not exist.\r\n"
                  "golden_setup fails: 3 of 3 checks.\r\n");
    EXPECT_EQ(run.exit_code, 1u);
    fs::remove(replay.golden);
}

// Scripts started at the same moment draw the same %RANDOM% numbers for their streams' folder:
// each still gets a folder of its own, and both pass.
TEST(CmdReproduceScriptTest, ScriptsStartedTogetherEachGetAFolderOfTheirOwn) {
    constexpr std::size_t kScripts = 4;
    std::vector<Replay> replays;
    for (std::size_t index = 0; index < kScripts; ++index) {
        replays.push_back(replay_folder());
        ASSERT_TRUE(platform::write_file(replays.back().golden, "0\r\n"));
    }
    std::vector<testing_support::RawRun> runs(kScripts);
    {
        std::vector<std::jthread> scripts;
        for (std::size_t index = 0; index < kScripts; ++index) {
            scripts.emplace_back([&replays, &runs, index] {
                const Replay& replay = replays[index];
                runs[index] = run_script(replay, echo_run(replay, {{"ECHO_TOOL_MARK", hint_path(replay.mark)}}));
            });
        }
    }
    for (std::size_t index = 0; index < kScripts; ++index) {
        EXPECT_EQ(runs[index].standard_error, "READY:\"t\" &x 5%\ngolden_setup passes: 3 checks.\r\n") << index;
        EXPECT_EQ(runs[index].exit_code, 0u) << index;
        fs::remove(replays[index].golden);
        fs::remove(replays[index].mark);
    }
}

}  // namespace
}  // namespace golden
