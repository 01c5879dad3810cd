// The record of one case: the suite's settings, what each tool run was (its command line, how it
// ended, the start and end of both streams), every command started, the failed checks not yet
// reported, and the homes that GOLDEN_KEEP_HOMES may keep. It is the harness's one piece of
// ambient state, installed on the case's thread for as long as its body runs; the checks and the
// tool runs fill it, and the hint, update mode, the saved actual values and the script of a kept
// home are made from it.
//
// When hints, update mode or saved actual values are on (SuiteSettings::failed_checks_wait), a
// failed check on a run does not end the case at once: the run's later checks are judged too, so
// that the hint lists every mismatch, update mode writes a run's golden files only when nothing
// else fails, and every failed comparison's actual value is saved. The case then ends with the
// report of the first failed check, at that check's position, as soon as it moves on: before the
// next tool command is prepared or run, or when the case's function returns. So no tool runs after
// a failed check, and the report is the one the first failure would have written. With all three
// off, a failed check ends the case at once and nothing more is read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/failed_check.h"
#include "harness/failure_hint.h"
#include "harness/golden_orphans.h"
#include "harness/home_remover.h"
#include "harness/kept_homes.h"
#include "harness/run_acceptance.h"
#include "harness/shell_line_tool.h"
#include "harness/suite_settings.h"
#include "platform/home_processes.h"
#include "platform/process.h"
#include "platform/temp_dir.h"
#include "runner/test_entry.h"

namespace golden {

// What the cases of one process share: the settings read when it starts, and what the end of its
// run reports on.
struct SuiteState {
    SuiteSettings settings;
    GoldenFilesRead golden_files_read;
    KeptHomes kept_homes;
    HomeRemover home_remover;
    ShellLineDefaultTool shell_line_tool;
    RunAcceptance acceptance;
};

class CaseRecord {
public:
    CaseRecord(std::string case_name, SuiteState& suite) : case_name_(std::move(case_name)), suite_(suite) {}
    CaseRecord(const CaseRecord&) = delete;
    CaseRecord& operator=(const CaseRecord&) = delete;

    // The record of the case running on this thread. The harness's calls are made by cases: one
    // made where no case runs stops the process.
    static CaseRecord& running();

    // Runs the case's body with this record installed; its failed checks are reported when it
    // returns, and its held homes kept or removed however it ends.
    std::optional<std::string> run(const TestBody& body);

    const SuiteSettings& settings() const { return suite_.settings; }

    // The step before a tool command is prepared or run: ends the case with the report of the first
    // failed check, when any is pending.
    void before_tool_command();

    // A tool command about to start, for the script of a kept home: every started run, whether or
    // not it finishes.
    void note_started(const platform::ProcessCommand& command);

    // Numbers the run (from 1) and keeps it for the hints.
    std::size_t add_run(RecordedRun run);

    // A check made on the run numbered `run_number` (by add_run), passed or failed, for the script
    // of a kept home to repeat after the run's command; its `run` is set here.
    void note_check(std::size_t run_number, ReplayCheck check);

    // Ends the case with the check's report, or keeps it for the end of the run's checks.
    void fail_check(FailedCheck failed);

    // Before the report of a failure that is not a check (a tool that did not start or ran out of
    // time, a home that could not be made), and unless hints are off: the lines of `hint`, then every
    // run of the case so far.
    void hint_before_failure(std::string_view hint) const;

    // Holds a home until the case ends: then it is kept, with the script of the case's runs, when
    // `keep` asks for all homes or for those of failed cases and the case failed; else removed.
    void hold_home(platform::TempDir home, KeepHomes keep);

    // Kills the processes the case's runs left running in `home`, naming each on standard error;
    // with `leaks` at fail, the case fails at `at` once its body has returned. Returns how many.
    std::size_t end_processes_left_in(const std::filesystem::path& home, LeftProcesses leaks, const SourcePosition& at);

    // Hands a home the case is done with to the suite's remover; one still there afterwards is named on
    // standard error.
    void remove_home(platform::TempDir home) const;

    void note_golden_file_read(const std::filesystem::path& path) {
        suite_.golden_files_read.note(path);
        golden_files_read_.push_back(path);
    }

    // A shell line of the case runs the default tool, whatever VELL_BINARY names.
    void note_shell_line_default_tool() { suite_.shell_line_tool.note(case_name_); }

private:
    struct HeldHome {
        platform::TempDir home;
        KeepHomes keep;
    };

    void end_on_failed_checks();
    void end_on_left_processes();
    void keep_or_remove_homes(bool passed);
    void note_failure_for_acceptance() const;
    void remove_stale_actual_values() const;

    std::string case_name_;
    SuiteState& suite_;
    std::vector<RecordedRun> runs_;
    std::vector<FailedCheck> pending_;
    // The failed checks the case ended on, when it did: whether update mode may accept them.
    bool ended_on_checks_ = false;
    std::optional<std::string> acceptance_refusal_;
    // The golden files the case read, and the names of the actual values saved of it.
    std::vector<std::filesystem::path> golden_files_read_;
    std::vector<std::string> saved_values_;
    std::vector<ReplayRun> started_;
    // For each run added, from 1, the number of the started run it is.
    std::vector<std::size_t> started_of_run_;
    std::vector<HeldHome> homes_;
    // The processes killed that fail the case (GOLDEN_LEAKS=fail), and where the first one's home was made.
    std::vector<platform::FoundProcess> failing_leaks_;
    SourcePosition failing_leaks_at_ = {};
};

// Wraps every case's body so that it runs with a record of its own.
std::vector<TestEntry> with_case_records(std::vector<TestEntry> entries, SuiteState& suite);

}  // namespace golden
