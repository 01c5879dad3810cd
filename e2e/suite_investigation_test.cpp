// What a failed run leaves for its investigation, as a user of the built suite sees it: the homes
// GOLDEN_KEEP_HOMES keeps, named after the summary and each holding a script that repeats its
// case's runs, and the actual values GOLDEN_ACTUAL_DIR (or Bazel's TEST_UNDECLARED_OUTPUTS_DIR)
// saves under their golden files' names.
//
// These tests run golden_vell_e2e, whose project root they rewrite, so each holds E2eRoot while it
// runs; the suite's homes go into a fresh TMPDIR that must be empty afterwards.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "platform/temp_dir.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;

// golden_setup fails on its exit code (3, where its golden file holds 0), golden_stop_all passes
// (its golden file made to hold 3); the tool writes "boom" to standard error either way.
const Environment kFailingSetup = {{"FAKE_VELL_EXIT", "3"}, {"FAKE_VELL_STDERR", "boom\\n"}};
const std::vector<std::string> kSetupAndStopAll = {"--test-threads", "1", "--exact", "golden_setup", "golden_stop_all"};

class Investigation : public ::testing::Test {
protected:
    Execution run_suite(const std::vector<std::string>& arguments, Environment environment) {
        environment.emplace_back("TMPDIR", homes_.path().string());
        return run_executable(GOLDEN_VELL_E2E_PATH, arguments, environment);
    }

    std::vector<fs::path> homes_left() const {
        std::vector<fs::path> homes;
        for (const auto& entry : fs::directory_iterator(homes_.path())) {
            homes.push_back(entry.path());
        }
        std::sort(homes.begin(), homes.end());
        return homes;
    }

    void TearDown() override { EXPECT_TRUE(fs::is_empty(homes_.path())) << "a sandbox home outlived its case"; }

    E2eRoot root_;
    platform::TempDir homes_ = fresh_dir();
};

TEST_F(Investigation, KeptHomeOfTheFailedCaseIsNamedAndItsScriptRepeatsTheRun) {
    root_.write_golden("stop_all.exitcode", "3\n");
    Environment environment = kFailingSetup;
    environment.emplace_back("GOLDEN_KEEP_HOMES", "failed");
    const Execution run = run_suite(kSetupAndStopAll, environment);

    EXPECT_EQ(run.exit_code, 101);
    const std::vector<fs::path> kept = homes_left();
    ASSERT_EQ(kept.size(), 1u) << run.standard_error;
    EXPECT_EQ(run.standard_error, "kept the home of golden_setup: " + kept[0].string() + "\n");
    EXPECT_TRUE(fs::exists(kept[0] / ".claude" / "settings.json"));
    // The hint's run lines are for that home, which stays.
    EXPECT_NE(run.standard_output.find("The runs of golden_setup so far, in a home that is kept with reproduce.sh, "
                                       "which repeats the runs and their checks:\nrun 1: HOME=" +
                                       kept[0].string() + " "),
              std::string::npos)
        << run.standard_output;
    EXPECT_EQ(run.standard_output.find("To keep the home"), std::string::npos) << run.standard_output;

    // The script is the user's to run, from anywhere: the tool's own streams come back, then each
    // check of the case that fails again, and the verdict in the exit status.
    const Execution again = run_executable("/bin/sh", {(kept[0] / "reproduce.sh").string()}, kFailingSetup);
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(again.standard_error, "boom\nrun 1: " + kGoldenText +
                                        "/setup.exitcode holds exit code 0; the tool exited with 3.\n"
                                        "run 1: standard error lacks \"READY:testid\".\n"
                                        "run 1: `home.path().join(\".tuk/vellery/testid/ready\").exists()` does not "
                                        "hold: " +
                                        kept[0].string() +
                                        "/.tuk/vellery/testid/ready does not exist.\n"
                                        "golden_setup fails: 3 of 3 checks.\n");
    EXPECT_EQ(again.standard_output, "");
    fs::remove_all(kept[0]);
}

// The script repeats the verdict: the marker file the tool no longer makes fails it, alone; the
// same runs with the tool as the golden files expect it pass, and so does a passing case's.
TEST_F(Investigation, KeptHomeScriptRepeatsTheVerdictOfTheChecks) {
    root_.write_golden("stop_all.exitcode", "3\n");
    const Environment without_marker = {{"FAKE_VELL_STDERR", "READY:testid\\n"}};
    const Environment keep_all = {{"GOLDEN_KEEP_HOMES", "all"}};
    run_suite({"--test-threads", "1", "--exact", "golden_setup"}, with(without_marker, keep_all));
    const std::vector<fs::path> kept = homes_left();
    ASSERT_EQ(kept.size(), 1u);
    const std::string script = (kept[0] / "reproduce.sh").string();

    // The script's own scratch folder goes where the homes went, and must be gone too.
    const Environment scratch = {{"TMPDIR", homes_.path().string()}};
    const Execution failing = run_executable("/bin/sh", {script}, with(without_marker, scratch));
    EXPECT_EQ(failing.exit_code, 1);
    EXPECT_EQ(failing.standard_error,
              "READY:testid\nrun 1: `home.path().join(\".tuk/vellery/testid/ready\").exists()` "
              "does not hold: " +
                  kept[0].string() +
                  "/.tuk/vellery/testid/ready does not exist.\n"
                  "golden_setup fails: 1 of 3 checks.\n");
    const Execution passing = run_executable("/bin/sh", {script}, with(kReadySetup, scratch));
    EXPECT_EQ(passing.exit_code, 0);
    EXPECT_EQ(passing.standard_error, "READY:testid\ngolden_setup passes: 3 checks.\n");
    fs::remove_all(kept[0]);

    // golden_list_empty checks its standard output too.
    const Environment listing = {{"FAKE_VELL_STDOUT", "ID STATUS\\n"},
                                 {"FAKE_VELL_STDERR", std::string(kListHint) + "\\n"}};
    run_suite({"--exact", "golden_list_empty"}, with(listing, keep_all));
    const std::vector<fs::path> listed = homes_left();
    ASSERT_EQ(listed.size(), 1u);
    const Execution replayed =
        run_executable("/bin/sh", {(listed[0] / "reproduce.sh").string()}, with(listing, scratch));
    EXPECT_EQ(replayed.exit_code, 0) << replayed.standard_error;
    EXPECT_EQ(replayed.standard_output, "ID STATUS\n");
    EXPECT_EQ(replayed.standard_error, std::string(kListHint) + "\ngolden_list_empty passes: 3 checks.\n");
    const Execution changed = run_executable("/bin/sh", {(listed[0] / "reproduce.sh").string()},
                                             with(with(listing, scratch), {{"FAKE_VELL_STDOUT", "row\\n"}}));
    EXPECT_EQ(changed.exit_code, 1);
    EXPECT_EQ(changed.standard_output, "row\n");
    EXPECT_EQ(changed.standard_error, std::string(kListHint) + "\nrun 1: standard output differs from " + kGoldenText +
                                          "/list_empty.stdout.\ngolden_list_empty fails: 1 of 3 checks.\n");
    fs::remove_all(listed[0]);
}

TEST_F(Investigation, WhichHomesAreKept) {
    root_.write_golden("stop_all.exitcode", "3\n");
    struct Case {
        std::optional<std::string> value;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {}},
        {"0", {}},
        {"failed", {"golden_setup"}},
        {"all", {"golden_setup", "golden_stop_all"}},
    };
    for (const Case& c : cases) {
        Environment environment = kFailingSetup;
        if (c.value) {
            environment.emplace_back("GOLDEN_KEEP_HOMES", *c.value);
        }
        const Execution run = run_suite(kSetupAndStopAll, environment);
        const std::string label = c.value.value_or("(unset)");
        EXPECT_EQ(run.exit_code, 101) << label;
        const std::vector<std::string> named = lines_of(run.standard_error);
        ASSERT_EQ(named.size(), c.kept.size()) << label << "\n" << run.standard_error;
        for (std::size_t index = 0; index < c.kept.size(); ++index) {
            const std::string prefix = "kept the home of " + c.kept[index] + ": ";
            ASSERT_TRUE(named[index].starts_with(prefix)) << named[index];
            const fs::path home = named[index].substr(prefix.size());
            EXPECT_EQ(home.parent_path(), homes_.path()) << label;
            EXPECT_TRUE(fs::exists(home / "reproduce.sh")) << label;
        }
        EXPECT_EQ(homes_left().size(), c.kept.size()) << label;
        for (const fs::path& home : homes_left()) {
            fs::remove_all(home);
        }
    }
}

TEST_F(Investigation, ValueItDoesNotTakeFailsEachCaseWhereItMakesItsHome) {
    for (const std::string value : {"yes", ""}) {
        const Execution run = run_suite({"--exact", "golden_setup"}, {{"GOLDEN_KEEP_HOMES", value}});
        EXPECT_EQ(run.exit_code, 101);
        EXPECT_EQ(mask_run_details(run.standard_output),
                  failed_run("golden_setup", case_position("golden_setup", "SandboxHome::create("),
                             "GOLDEN_KEEP_HOMES must be failed, all or 0; got \"" + value + "\""));
        EXPECT_EQ(run.standard_error, "");
    }
}

// golden_list_empty fails on both comparisons, with GOLDEN_DIFF off: both actual values are saved.
const Environment kListingFailingBothComparisons = {
    {"FAKE_VELL_EXIT", "3"},
    {"FAKE_VELL_STDOUT", "row \\xff\\r\\n"},
    {"FAKE_VELL_STDERR", "No online listeners. Pass --all to include offline."},
    {"GOLDEN_DIFF", "0"}};

TEST_F(Investigation, ActualValuesOfFailedComparisonsAreSavedUnderTheirGoldenNames) {
    // golden_stop_all passes, and leaves nothing.
    root_.write_golden("stop_all.exitcode", "3\n");
    const platform::TempDir outputs = fresh_dir();
    struct Case {
        std::string label;
        Environment environment;
        fs::path folder;
    };
    const std::vector<Case> cases = {
        {"GOLDEN_ACTUAL_DIR", {{"GOLDEN_ACTUAL_DIR", (outputs.path() / "actual").string()}}, outputs.path() / "actual"},
        {"Bazel", {{"TEST_UNDECLARED_OUTPUTS_DIR", outputs.path().string()}}, outputs.path() / "golden_actual"},
        {"GOLDEN_ACTUAL_DIR first",
         {{"GOLDEN_ACTUAL_DIR", (outputs.path() / "mine").string()},
          {"TEST_UNDECLARED_OUTPUTS_DIR", outputs.path().string()}},
         outputs.path() / "mine"},
        // It is what CI keeps for a user to accept.
        {"On CI", {{"GOLDEN_ACTUAL_DIR", (outputs.path() / "ci").string()}, {"CI", "true"}}, outputs.path() / "ci"},
    };
    for (const Case& c : cases) {
        Environment environment = kListingFailingBothComparisons;
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        const Execution run = run_suite({"--exact", "golden_list_empty", "golden_stop_all"}, environment);

        EXPECT_EQ(run.exit_code, 101) << c.label;
        // The report is the first failed check's, as without the variable.
        EXPECT_NE(run.standard_output.find("exit code mismatch for list_empty"), std::string::npos) << c.label;
        std::vector<std::string> saved;
        for (const auto& entry : fs::directory_iterator(c.folder)) {
            saved.push_back(entry.path().filename().string());
        }
        std::sort(saved.begin(), saved.end());
        EXPECT_EQ(saved, (std::vector<std::string>{"list_empty.exitcode", "list_empty.stdout"})) << c.label;
        EXPECT_EQ(read_bytes(c.folder / "list_empty.exitcode"), "3\n") << c.label;
        EXPECT_EQ(read_bytes(c.folder / "list_empty.stdout"), "row \xff\r\n") << c.label;
        fs::remove_all(c.folder);
    }
    EXPECT_TRUE(fs::is_empty(outputs.path()));
}

TEST_F(Investigation, FolderThatCannotBeWrittenIsNamedInTheFailedCase) {
    const platform::TempDir outputs = fresh_dir();
    const fs::path file = outputs.path() / "a file";
    write_bytes(file, "");
    Environment environment = kListingFailingBothComparisons;
    environment.emplace_back("GOLDEN_ACTUAL_DIR", file.string());
    const Execution run = run_suite({"--exact", "golden_list_empty"}, environment);

    EXPECT_EQ(run.exit_code, 101);
    const std::string said = "could not save the actual value as " + file.string() +
                             "/list_empty.exitcode (the folder GOLDEN_ACTUAL_DIR names): ";
    EXPECT_NE(run.standard_output.find("---- golden_list_empty stdout ----\n" + said), std::string::npos)
        << run.standard_output;
    EXPECT_EQ(read_bytes(file), "");
    fs::remove(file);
}

// On CI the hint offers no update, which CI refuses, but the saved values and how to accept them
// from the artifact; the copy it prints, run in a checkout, accepts them, and the next run passes.
TEST_F(Investigation, OnCiTheSavedValuesAreNamedAndTheirCopyAccepts) {
    root_.write_golden("setup.exitcode", "7\n");
    const platform::TempDir outputs = fresh_dir();
    const std::string folder = (outputs.path() / "ci").string();
    const Environment on_ci = with(kReadySetup, {{"CI", "true"}, {"GOLDEN_ACTUAL_DIR", folder}});
    const Execution run = run_suite({"--exact", "golden_setup"}, on_ci);

    EXPECT_EQ(run.exit_code, 101);
    const std::string copy = "cp /path/to/artifact/setup.exitcode tests/golden/vell/ && git diff tests/golden/vell";
    EXPECT_NE(run.standard_output.find(
                  "\nThe actual values are saved in " + folder +
                  ", the folder GOLDEN_ACTUAL_DIR names: setup.exitcode.\nCI never rewrites golden files: to accept "
                  "them, take that folder from the CI run's artifacts and, in your checkout, run:\n    " +
                  copy + "\n\nthread 'golden_setup'"),
              std::string::npos)
        << run.standard_output;
    EXPECT_EQ(run.standard_output.find("GOLDEN_UPDATE"), std::string::npos) << run.standard_output;
    EXPECT_EQ(run.standard_error,
              "CI never rewrites golden files: to accept golden_setup, take the folder "
              "GOLDEN_ACTUAL_DIR names (" +
                  folder + ") from the CI run's artifacts and, in your checkout, run:\n    " + copy + "\n");

    // The copy as a user pastes it in the project's root, the artifact's folder in place of the
    // placeholder; its `git diff` needs a checkout, which the test's root need not be.
    std::string pasted = copy.substr(0, copy.find(" && git diff"));
    pasted.replace(pasted.find("/path/to/artifact"), std::string("/path/to/artifact").size(), folder);
    const Execution copied = run_executable("sh", {"-c", "cd \"$1\" && " + pasted, "sh", E2eRoot::path().string()}, {});
    EXPECT_EQ(copied.exit_code, 0) << copied.standard_error;
    EXPECT_EQ(read_bytes(E2eRoot::golden_dir() / "setup.exitcode"), "0\n");
    EXPECT_EQ(run_suite({"--exact", "golden_setup"}, on_ci).exit_code, 0);
}

// A delivery that exits 1 without its marker: update mode accepts nothing of it, so the folder
// gets no exit code for the README's copy to take over the golden file, and loses the one an
// earlier run left; a file of another name stays.
TEST_F(Investigation, ValueUpdateModeRefusesIsNotSaved) {
    const platform::TempDir outputs = fresh_dir();
    const fs::path folder = outputs.path() / "ci";
    fs::create_directory(folder);
    write_bytes(folder / "deliver.exitcode", "1\n");
    write_bytes(folder / "notes.txt", "mine");
    const Execution run = run_suite({"--exact", "golden_deliver"},
                                    {{"FAKE_VELL_EXIT", "1"}, {"CI", "true"}, {"GOLDEN_ACTUAL_DIR", folder.string()}});

    EXPECT_EQ(run.exit_code, 101);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "deliver.exitcode")));
    EXPECT_EQ(read_bytes(folder / "notes.txt"), "mine");
    EXPECT_NE(run.standard_output.find("\nNo actual value of this run is saved in " + folder.string() +
                                       ", the folder GOLDEN_ACTUAL_DIR names: it holds only what update mode would "
                                       "accept.\n"),
              std::string::npos)
        << run.standard_output;
    EXPECT_EQ(run.standard_error, "");
}

// A case that passes takes out of the folder the values an earlier run of it left; what is not a
// plain file of its golden names stays, a link (and what it points at) included.
TEST_F(Investigation, PassingCaseRemovesOnlyItsOwnStaleValues) {
    const platform::TempDir outputs = fresh_dir();
    const fs::path folder = outputs.path() / "actual";
    fs::create_directory(folder);
    write_bytes(folder / "setup.exitcode", "3\n");
    write_bytes(folder / "setup.notes", "mine");
    write_bytes(folder / "list_empty.stdout", "another case's");
    write_bytes(outputs.path() / "elsewhere", "kept\n");
    fs::create_symlink(outputs.path() / "elsewhere", folder / "stop_all.exitcode");
    const Execution run = run_suite({"--exact", "golden_setup", "golden_stop_all"},
                                    with(kReadySetup, {{"GOLDEN_ACTUAL_DIR", folder.string()}}));

    EXPECT_EQ(run.exit_code, 0) << run.standard_output;
    EXPECT_FALSE(fs::exists(folder / "setup.exitcode"));
    EXPECT_EQ(read_bytes(folder / "setup.notes"), "mine");
    EXPECT_EQ(read_bytes(folder / "list_empty.stdout"), "another case's");
    EXPECT_TRUE(fs::is_symlink(folder / "stop_all.exitcode"));
    EXPECT_EQ(read_bytes(outputs.path() / "elsewhere"), "kept\n");
}

}  // namespace
}  // namespace golden::e2e
