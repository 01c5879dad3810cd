// GOLDEN_PROJECT_ROOT as a user of the built suite sees it: the golden files, the default tool and
// the tool named in every settings file come from the root given at run time; a root that is no
// folder fails every case, naming the variable; an empty one is the built-in root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;

// A project root of the test's own, in its temporary folder: the stand-in's golden files and a
// default tool.
class OtherRoot {
public:
    explicit OtherRoot(const fs::path& tool) {
        fs::create_directories(golden_dir().parent_path());
        fs::copy(fs::path(GOLDEN_SOURCE_DIR) / "tests" / "golden" / "vell", golden_dir());
        fs::create_directories(this->tool().parent_path());
        fs::create_symlink(tool, this->tool());
    }

    fs::path path() const { return dir_.path(); }
    fs::path golden_dir() const { return path() / "tests" / "golden" / "vell"; }
    fs::path tool() const { return path() / "target" / "debug" / "vell"; }

private:
    platform::TempDir dir_ = fresh_dir();
};

// The suite built for this repository, pointed at another root whose golden files expect exit
// code 0 where this repository's expect 1: the case passes only with the other root's files.
TEST(ProjectRoot, GoldenFilesToolAndSettingsFollowTheRootGivenAtRunTime) {
    const OtherRoot root(FAKE_VELL_PATH);
    write_bytes(root.golden_dir() / "deliver_no_target.exitcode", "0\n");
    const fs::path log = root.path() / "tool.log";
    const Execution run = run_executable(
        GOLDEN_VELL_PATH, {"--test-threads", "1", "--exact", "golden_deliver_no_target", "golden_stop_all"},
        {{"GOLDEN_PROJECT_ROOT", root.path().string()},
         {"FAKE_VELL_LOG", log.string()},
         {"FAKE_VELL_STDERR", "NO_PERCH:nosuchid"}});

    EXPECT_EQ(run.exit_code, 0) << run.standard_output;
    EXPECT_EQ(run.standard_error, "");
    const std::string tool = root.tool().string();
    const std::string settings = R"({"env":{"VELL":")" + tool + R"(","LIVE":")" + tool + R"( live"},"hooks":{}})";
    const std::vector<std::string> invocations = lines_of(read_bytes(log));
    ASSERT_EQ(invocations.size(), 2u) << read_bytes(log);
    // The shell-form case's bash line runs the root's tool too.
    for (const std::string& invocation : invocations) {
        EXPECT_TRUE(invocation.starts_with(tool + " ")) << invocation;
        EXPECT_NE(invocation.find("\t" + tool + "\t" + tool + " live\t" + settings + "\t"), std::string::npos)
            << invocation;
    }
}

// The command that accepts a failed case's new exit code runs against the same root, so that the
// root tested is the one it updates.
TEST(ProjectRoot, AcceptCommandUpdatesTheRootGivenAtRunTime) {
    const OtherRoot root(FAKE_VELL_PATH);
    write_bytes(root.golden_dir() / "stop_all.exitcode", "1\n");
    const Execution run = run_executable(GOLDEN_VELL_PATH, {"--exact", "golden_stop_all"},
                                         {{"GOLDEN_PROJECT_ROOT", root.path().string()}});

    EXPECT_EQ(run.exit_code, 101);
    const std::string prefix = "To accept the new exit code, run:\n    ";
    const std::size_t at = run.standard_output.find(prefix);
    ASSERT_NE(at, std::string::npos) << run.standard_output;
    const std::size_t start = at + prefix.size();
    const std::string line = run.standard_output.substr(start, run.standard_output.find('\n', start) - start);
    EXPECT_EQ(line, "GOLDEN_PROJECT_ROOT=" + root.path().string() + " GOLDEN_UPDATE=1 " +
                        fs::canonical(GOLDEN_VELL_PATH).string() + " --exact golden_stop_all --show-output");

    const Execution accepted = run_executable("/bin/sh", {"-c", line});
    EXPECT_EQ(accepted.exit_code, 0) << accepted.standard_output;
    EXPECT_EQ(read_bytes(root.golden_dir() / "stop_all.exitcode"), "0\n");
}

TEST(ProjectRoot, RootThatIsNoFolderFailsEveryCaseNamingTheVariable) {
    const platform::TempDir dir = fresh_dir();
    const std::string missing = (dir.path() / "missing").string();
    const std::string message = "GOLDEN_PROJECT_ROOT is \"" + missing + "\", which names no existing folder";
    const Environment environment{{"GOLDEN_PROJECT_ROOT", missing}};

    const Execution one = run_executable(GOLDEN_VELL_PATH, {"--exact", "golden_setup"}, environment);
    EXPECT_EQ(one.exit_code, 101);
    EXPECT_EQ(mask_run_details(one.standard_output),
              failed_run("golden_setup", case_position("golden_setup", "SandboxHome::create("), message));

    const Execution all = run_executable(GOLDEN_VELL_PATH, {}, environment);
    EXPECT_EQ(all.exit_code, 101);
    std::size_t reports = 0;
    for (std::size_t at = all.standard_output.find(message + "\n"); at != std::string::npos;
         at = all.standard_output.find(message + "\n", at + 1)) {
        ++reports;
    }
    EXPECT_EQ(reports, listed_case_names().size()) << all.standard_output;
    EXPECT_EQ(all.standard_error, "");
    EXPECT_FALSE(fs::exists(missing));
}

TEST(ProjectRoot, EmptyRootIsTheBuiltInOne) {
    const Execution without = run_executable(GOLDEN_VELL_PATH, {"--test-threads", "1"});
    const Execution empty = run_executable(GOLDEN_VELL_PATH, {"--test-threads", "1"}, {{"GOLDEN_PROJECT_ROOT", ""}});

    EXPECT_EQ(empty.exit_code, 0);
    EXPECT_EQ(mask_run_details(empty.standard_output), mask_run_details(without.standard_output));
    EXPECT_EQ(empty.standard_error, without.standard_error);
}

}  // namespace
}  // namespace golden::e2e
