// Files the suite meets that it did not make, as a user of the built suite sees them: what the
// tool leaves in its home under the name of the kept home's script, and fifos or files that were
// already there under the names of the outputs, the runner protocol's files and the golden files.
// Nothing is written through a link or into a fifo, nothing waits on a fifo, and only a file the
// suite made is removed.
//
// The fifos and links are made here, in a fresh folder of the test's own; the suite's homes go into
// a fresh TMPDIR that must be empty afterwards.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "platform/temp_dir.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;

class HostileFiles : public ::testing::Test {
protected:
    Execution run_e2e_suite(const std::vector<std::string>& arguments, Environment environment) {
        environment.insert(environment.end(), kReadySetup.begin(), kReadySetup.end());
        environment.emplace_back("TMPDIR", homes_.path().string());
        return run_executable(GOLDEN_VELL_E2E_PATH, arguments, environment);
    }

    fs::path fifo(const std::string& name) const {
        const fs::path path = scratch_.path() / name;
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }

    void remove_kept_homes() const {
        for (const auto& entry : fs::directory_iterator(homes_.path())) {
            fs::remove_all(entry.path());
        }
    }

    void TearDown() override { EXPECT_TRUE(fs::is_empty(homes_.path())) << "a sandbox home outlived its case"; }

    E2eRoot root_;
    platform::TempDir homes_ = fresh_dir();
    platform::TempDir scratch_ = fresh_dir();
};

// The tool leaves reproduce.sh as a link (to a file, or dangling) or as a fifo: the suite neither
// writes through it nor waits on it, says in the failed case's output that it could not write the
// script, and still keeps the home.
TEST_F(HostileFiles, KeptHomeScriptIsNeverWrittenThroughALinkOrIntoAFifo) {
    const fs::path victim = scratch_.path() / "victim";
    write_bytes(victim, "mine\n");
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path dangling = scratch_.path() / "dangling";
    struct Case {
        std::string label;
        Environment environment;
    };
    const std::vector<Case> cases = {
        {"link to a file", {{"FAKE_VELL_HOME_LINK", "reproduce.sh=" + victim.string()}}},
        {"dangling link", {{"FAKE_VELL_HOME_LINK", "reproduce.sh=" + dangling.string()}}},
        {"fifo", {{"FAKE_VELL_HOME_FIFO", "reproduce.sh"}}},
    };
    for (const Case& c : cases) {
        Environment environment = c.environment;
        environment.insert(environment.end(), {{"GOLDEN_KEEP_HOMES", "all"}, {"FAKE_VELL_EXIT", "3"}});
        const Execution run = run_e2e_suite({"--exact", "golden_setup"}, environment);

        EXPECT_EQ(run.exit_code, 101) << c.label;
        const std::string kept_prefix = "kept the home of golden_setup: ";
        ASSERT_TRUE(run.standard_error.starts_with(kept_prefix)) << c.label << "\n" << run.standard_error;
        const fs::path home =
            run.standard_error.substr(kept_prefix.size(), run.standard_error.find('\n') - kept_prefix.size());
        EXPECT_NE(run.standard_output.find("could not write " + (home / "reproduce.sh").string() +
                                           ": File exists (os error 17)\n"),
                  std::string::npos)
            << c.label << "\n"
            << run.standard_output;
        EXPECT_EQ(read_bytes(victim), "mine\n") << c.label;
        EXPECT_EQ(fs::status(victim).permissions(), fs::perms::owner_read | fs::perms::owner_write) << c.label;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dangling))) << c.label;
        remove_kept_homes();
    }
}

// A premature-exit file that was there before the run is left as it was, a fifo or another file
// that is not regular is refused at once, and the file the suite made is removed.
TEST_F(HostileFiles, OnlyThePrematureExitFileTheSuiteMadeIsRemoved) {
    const fs::path existing = scratch_.path() / "existing";
    write_bytes(existing, "the runner's\n");
    const Execution kept =
        run_e2e_suite({"--exact", "golden_setup"}, {{"TEST_PREMATURE_EXIT_FILE", existing.string()}});
    EXPECT_EQ(kept.exit_code, 0) << kept.standard_error;
    EXPECT_EQ(read_bytes(existing), "the runner's\n");

    const fs::path made = scratch_.path() / "made";
    const Execution removed = run_e2e_suite({"--exact", "golden_setup"}, {{"TEST_PREMATURE_EXIT_FILE", made.string()}});
    EXPECT_EQ(removed.exit_code, 0) << removed.standard_error;
    EXPECT_FALSE(fs::exists(fs::symlink_status(made)));

    const fs::path pipe = fifo("premature-exit");
    const Execution refused = run_e2e_suite({"--exact", "golden_setup"}, {{"TEST_PREMATURE_EXIT_FILE", pipe.string()}});
    EXPECT_EQ(refused.exit_code, 101);
    EXPECT_EQ(refused.standard_output, "");
    EXPECT_EQ(refused.standard_error,
              "error: cannot create or touch TEST_PREMATURE_EXIT_FILE `" + pipe.string() + "`: not a regular file\n");
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// Every file the suite writes its results to, named as a fifo that nobody reads (or one that is
// read): a clear error at once instead of a run that never ends.
TEST_F(HostileFiles, OutputNamedAsAFifoIsRefusedAtOnce) {
    const fs::path pipe = fifo("output");
    const std::string shown = pipe.string();
    struct Case {
        std::string label;
        std::vector<std::string> arguments;
        Environment environment;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"XML_OUTPUT_FILE",
         {"--exact", "golden_setup"},
         {{"XML_OUTPUT_FILE", shown}},
         "error: cannot create XML_OUTPUT_FILE `" + shown + "`: not a regular file\n"},
        {"--logfile",
         {"--exact", "golden_setup", "--logfile", shown},
         {},
         "error: io error when listing tests: Custom { kind: InvalidInput, error: \"not a regular file\" }\n"},
        {"TEST_SHARD_STATUS_FILE",
         {"--exact", "golden_setup"},
         {{"TEST_SHARD_STATUS_FILE", shown}},
         "error: cannot create or touch TEST_SHARD_STATUS_FILE `" + shown + "`: not a regular file\n"},
        {"GITHUB_STEP_SUMMARY",
         {"--exact", "golden_setup"},
         {{"GITHUB_ACTIONS", "true"}, {"GITHUB_STEP_SUMMARY", shown}},
         "error: io error when listing tests: Custom { kind: Other, error: \"cannot write GITHUB_STEP_SUMMARY `" +
             shown + "`\" }\n"},
    };
    for (const Case& c : cases) {
        const Execution run = run_e2e_suite(c.arguments, c.environment);
        EXPECT_EQ(run.exit_code, 101) << c.label;
        EXPECT_EQ(run.standard_error, c.error) << c.label;
        EXPECT_TRUE(fs::is_fifo(pipe)) << c.label;
    }
}

// A golden file that is a fifo fails its case as a golden file that cannot be read does, at once.
TEST_F(HostileFiles, GoldenFileThatIsAFifoFailsItsCaseAtOnce) {
    root_.remove_golden("setup.exitcode");
    const fs::path golden = E2eRoot::golden_dir() / "setup.exitcode";
    ASSERT_EQ(::mkfifo(golden.c_str(), 0600), 0);
    const Execution run = run_e2e_suite({"--exact", "golden_setup"}, {});
    fs::remove(golden);

    EXPECT_EQ(run.exit_code, 101);
    EXPECT_NE(run.standard_output.find("\nFailed to read " + golden.string() + ": not a regular file\n"),
              std::string::npos)
        << run.standard_output;
}

// A golden file of a megabyte, a corrupt exit code or an output the tool does not write: the hint
// before the failure shows its start and end, not the whole file.
TEST_F(HostileFiles, ReportShowsOfALargeGoldenFileItsStartAndEndOnly) {
    const std::string large(1 << 20, 'x');
    struct Case {
        std::string label;
        std::string golden;
        std::string case_name;
    };
    for (const Case& c : {Case{"exit code", "setup.exitcode", "golden_setup"},
                          Case{"standard output", "list_empty.stdout", "golden_list_empty"}}) {
        root_.write_golden(c.golden, large + "\n");
        const Execution run = run_e2e_suite({"--exact", c.case_name}, {});
        root_.remove_golden(c.golden);

        EXPECT_EQ(run.exit_code, 101) << c.label;
        const std::string hint = run.standard_output.substr(0, run.standard_output.find("\nthread '"));
        EXPECT_LT(hint.size(), 20000u) << c.label;
        EXPECT_NE(hint.find(" bytes left out ..."), std::string::npos) << c.label;
    }
}

// A tool whose name reads like an assignment (VELL_BINARY=VELL_EQ=tool, found on PATH): the hint's
// run line and the kept home's script still run that tool, not the next word.
TEST_F(HostileFiles, ProgramNamedLikeAnAssignmentIsRunByThePrintedCommands) {
    fs::create_symlink(FAKE_VELL_PATH, scratch_.path() / "VELL_EQ=tool");
    const std::string path = scratch_.path().string() + ":/usr/bin:/bin";
    const Execution run = run_e2e_suite(
        {"--exact", "golden_setup"},
        {{"VELL_BINARY", "VELL_EQ=tool"}, {"PATH", path}, {"GOLDEN_KEEP_HOMES", "failed"}, {"FAKE_VELL_EXIT", "3"}});

    EXPECT_EQ(run.exit_code, 101);
    EXPECT_NE(run.standard_output.find("LIVE='VELL_EQ=tool live' 'VELL_EQ=tool' setup testid\n"), std::string::npos)
        << run.standard_output;
    const std::string kept_prefix = "kept the home of golden_setup: ";
    ASSERT_TRUE(run.standard_error.starts_with(kept_prefix)) << run.standard_error;
    const fs::path home =
        run.standard_error.substr(kept_prefix.size(), run.standard_error.find('\n') - kept_prefix.size());
    const Execution again =
        run_executable("/bin/sh", {(home / "reproduce.sh").string()}, with(kReadySetup, {{"PATH", path}}));
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(again.standard_error, "READY:testid\ngolden_setup passes: 3 checks.\n");
    remove_kept_homes();
}

}  // namespace
}  // namespace golden::e2e
