// The record of one case's tool runs: what each run was (its command line, how it ended, the start
// and end of both streams), every command started, and which checks on it failed. The checks and
// the tool runs fill it; the hint before a failure report, update mode, the saved actual values and
// the script of a kept home read it, and nothing else assembles any of them.
//
// When hints (GOLDEN_DIFF), update mode (GOLDEN_UPDATE) or saved actual values (GOLDEN_ACTUAL_DIR)
// are on, a failed check on a run does not end the case at once: the run's later checks are judged
// too, so that the hint lists every mismatch, update mode writes a run's golden files only when
// nothing else fails, and every failed comparison's actual value is saved. The case then
// ends with the report of the first failed check, at that check's position, as soon as it moves
// on: before the next tool command is prepared or run, or when the case's function returns. So no
// tool runs after a failed check, and the report is the one the first failure would have written.
// With all three off, a failed check ends the case at once and nothing more is read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/temp_dir.h"
#include "runner/test_entry.h"
#include "harness/kept_homes.h"

namespace golden {

// A golden file that would make a failed check pass, with what the accept command calls it.
struct GoldenFix {
    std::filesystem::path path;
    std::shared_ptr<const std::string> bytes;  // shared with the check's report: an output may be large
    std::string what;  // "the new exit code", "the actual output", "tests/golden/vell/x.exitcode"
};

// One failed check, as the hint shows it and the report ends the case with it.
struct CheckFailure {
    // The mismatch, as one or more lines ending in a line feed: "{path} holds exit code 0; the tool
    // exited with 2.\n". Large texts (a diff) are written as they are, never copied into another.
    std::string mismatch;
    // Writes the check's specified report and ends the case.
    std::function<void()> report;
    // What update mode may write instead, and what GOLDEN_ACTUAL_DIR saves; a failure without one
    // blocks every update of its run.
    std::optional<GoldenFix> fix;
    // Said in update mode instead of writing, when the check has a file but no value to put there.
    std::optional<std::string> not_updating;
};

inline constexpr std::size_t kStreamExcerptBytes = 2048;

// The part of a stream the record keeps: all of it when it is short, else its first and last
// kStreamExcerptBytes (each cut to whole UTF-8 sequences) and how many bytes lie between.
struct StreamExcerpt {
    std::string head;
    std::string tail;
    std::size_t left_out = 0;
};

StreamExcerpt stream_excerpt(std::string_view bytes);

// Each line of the excerpt as the diff escapes it, after "    | ", and "    \\ No newline at end of
// file" after a last line without one; the bytes left out of a long stream are said where they
// were. Empty for an empty stream.
std::string stream_display(const StreamExcerpt& excerpt);

// A run as the hint shows it.
struct RecordedRun {
    platform::ProcessCommand command;
    std::optional<int> exit_code;  // unset for a run ended by a signal
    StreamExcerpt standard_output;
    StreamExcerpt standard_error;
};

// The command line as a user pastes it into a POSIX shell: the variables set for the run, the
// program and its arguments, each word quoted when it needs to be.
std::string pasteable_command(const platform::ProcessCommand& command);

// Wraps every case's body so that it runs with a record of its own, settled when the body returns;
// the homes it holds are kept or removed when the case ends, however it ends.
std::vector<TestEntry> with_run_records(std::vector<TestEntry> entries);

// The running case's record, for the harness's own units; every function below is also safe to
// call where no case runs (unit tests): then a failed check ends at once and nothing is recorded.
namespace case_runs {

// Ends the case with the report of the first failed check, preceded by update mode's work and the
// hint, when any check failed since the last call; else returns.
void settle();

// A tool command about to start, for the script of a kept home: every started run, whether or not
// it finishes.
void note_started(const platform::ProcessCommand& command);

// Holds a home that GOLDEN_KEEP_HOMES may keep until the case ends: then it is kept, with the script
// of the case's runs, when `keep` asks for all homes or for those of failed cases and the case
// failed; else removed. Where no case runs it is removed at once.
void hold_home(platform::TempDir home, KeepHomes keep);

// Numbers the run (from 1) and keeps it for the hints.
std::size_t add_run(RecordedRun run);

// Whether a failed check waits for the run's other checks, read anew: hints, update mode or saved
// actual values on, in a running case.
bool judged_together();

// A failed check on run `run_number`: ends the case at once when neither hints nor update mode are
// on, else waits for settle().
void fail_check(std::size_t run_number, CheckFailure failure);

// Before the report of a failure that is not a check (a tool that did not start or ran out of
// time, a home that could not be made), and unless hints are off: the lines of `hint`, then every
// run of the case so far.
void hint_before_failure(std::string_view hint);

}  // namespace case_runs

}  // namespace golden
