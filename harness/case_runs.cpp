/*
 * Keeps a record per running case of its runs, started commands, held homes and unreported failed
 * checks, and makes hints, golden file updates, saved values and kept homes from it.
 * with_run_records wraps a body so that it runs with a fresh record installed on its thread and is
 * followed by `settle`. fail_check reports a failure at once or queues it in `pending`; `settle`
 * takes the queue and either lets update mode accept it or saves the values, prints the hint and
 * makes the first failure's report. Where no case runs on the thread, nothing is recorded and a
 * failed check is reported at once.
 */
#include "harness/case_runs.h"

#include <algorithm>
#include <utility>

#include "platform/env.h"
#include "platform/utf8.h"
#include "runner/capture.h"
#include "harness/golden_file_update.h"
#include "harness/golden_update.h"
#include "harness/project_paths.h"
#include "harness/shell_word.h"
#include "harness/unified_diff.h"

namespace golden {

namespace {

// `run_number` counts from 1, as add_run returns it; print_hint uses it to look for trouble in the
// runs before it.
struct PendingFailure {
    std::size_t run_number;
    CheckFailure failure;
};

struct HeldHome {
    platform::TempDir home;
    KeepHomes keep;
};

struct CaseRuns {
    std::string case_name;
    std::vector<RecordedRun> runs;
    std::vector<PendingFailure> pending;
    std::vector<platform::ProcessCommand> started = {};
    std::vector<HeldHome> homes = {};
};

// One pointer per thread, so cases on different threads do not see each other's record. Null means
// that no case runs here.
thread_local CaseRuns* running_case = nullptr;

// Installs a case's record on its thread for as long as the case's body runs.
class InstalledRecord {
public:
    explicit InstalledRecord(CaseRuns& runs) : previous_(std::exchange(running_case, &runs)) {}
    ~InstalledRecord() { running_case = previous_; }
    InstalledRecord(const InstalledRecord&) = delete;
    InstalledRecord& operator=(const InstalledRecord&) = delete;

private:
    CaseRuns* previous_;
};

// When the case ends, however it ends, keeps the held homes that GOLDEN_KEEP_HOMES asks for and
// removes the others.
class HomesAtTheEnd {
public:
    // Holds a reference to `passed`, not its value at this point: the wrapper sets it after the
    // body has returned.
    HomesAtTheEnd(CaseRuns& record, const bool& passed) : record_(record), passed_(passed) {}
    ~HomesAtTheEnd() {
        for (HeldHome& held : record_.homes) {
            if (held.keep == KeepHomes::all || (held.keep == KeepHomes::failed && !passed_)) {
                // The home is moved out to be kept; one that is not moved stays in the vector and
                // is destroyed by `clear()` below.
                keep_home(record_.case_name, std::move(held.home),
                          reproduce_script(record_.case_name, record_.started));
            }
        }
        record_.homes.clear();
    }
    HomesAtTheEnd(const HomesAtTheEnd&) = delete;
    HomesAtTheEnd& operator=(const HomesAtTheEnd&) = delete;

private:
    CaseRuns& record_;
    const bool& passed_;
};

// Where a cut of `bytes` at `at` lands on a sequence boundary: a continuation byte is never the
// first one kept.
std::size_t sequence_boundary(std::string_view bytes, std::size_t at) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx). With a three-byte character at offsets
    // 4 to 6, a cut at 5 moves to 4, so the whole character falls after the cut. A cut at 0 or at
    // the end is returned as it is, without reading a byte.
    while (at > 0 && at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

void append_lines(std::string& out, std::string_view text, bool last_part) {
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        const std::string_view line = text.substr(0, feed);
        out += "    | " + escape_for_display(line) + "\n";
        if (feed == std::string_view::npos) {
            // Text that stops without a line feed gets the remark only if it is the end of the
            // stream; a head that was cut mid-line says nothing about how the output ended. "a\nb"
            // as the last part gives two lines and the remark, "a\n" one line and none.
            if (last_part) {
                out += "    \\ No newline at end of file\n";
            }
            return;
        }
        text.remove_prefix(feed + 1);
    }
}

std::string status_text(const RecordedRun& run) {
    return run.exit_code ? "exit status " + std::to_string(*run.exit_code) : std::string("ended by a signal");
}

std::string stream_section(std::string_view name, const StreamExcerpt& excerpt) {
    // Adds the omitted bytes back in, so the heading gives the size of the whole stream rather
    // than of the excerpt.
    const std::size_t size = excerpt.head.size() + excerpt.left_out + excerpt.tail.size();
    if (size == 0) {
        return "  " + std::string(name) + ": nothing\n";
    }
    return "  " + std::string(name) + ", " + std::to_string(size) + " bytes:\n" + stream_display(excerpt);
}

std::string runs_text(const CaseRuns& record) {
    if (record.runs.empty()) {
        return {};
    }
    std::string text = "The runs of " + record.case_name + " so far:\n";
    for (std::size_t index = 0; index < record.runs.size(); ++index) {
        const RecordedRun& run = record.runs[index];
        text += "run " + std::to_string(index + 1) + ": " + pasteable_command(run.command) + "\n  " + status_text(run) +
                "\n" + stream_section("standard output", run.standard_output) +
                stream_section("standard error", run.standard_error);
    }
    return text;
}

// An earlier run that no check judges but that did not succeed may be why a later one fails.
std::optional<std::size_t> unsuccessful_earlier_run(const CaseRuns& record, std::size_t run_number) {
    for (std::size_t number = 1; number < run_number && number <= record.runs.size(); ++number) {
        // An empty optional also compares unequal to 0, so a run ended by a signal counts as
        // unsuccessful. The earliest such run is returned.
        if (record.runs[number - 1].exit_code != 0) {
            return number;
        }
    }
    return std::nullopt;
}

bool has_fix(const PendingFailure& pending) { return pending.failure.fix.has_value(); }

std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

// Update mode writes the run's golden files only when nothing else fails; true when it wrote them
// all, so that the run now passes.
bool accept_in_update_mode(const GoldenUpdate& update, const std::vector<PendingFailure>& failures) {
    // The first failure that no golden file can put right. One is enough to keep the whole run
    // from being accepted.
    const auto blocker = std::find_if_not(failures.begin(), failures.end(), has_fix);
    if (blocker == failures.end()) {
        bool all_written = true;
        for (const PendingFailure& pending : failures) {
            const GoldenFix& fix = *pending.failure.fix;
            // The call stands to the left of `&&` so that every file is tried even after one could
            // not be written; the other way round, the first false would skip the rest.
            all_written = update_golden_file(update, fix.path, display_text(fix.path), *fix.bytes) && all_written;
        }
        return all_written;
    }
    for (const PendingFailure& pending : failures) {
        const CheckFailure& failure = pending.failure;
        if (failure.not_updating) {
            print_to_standard_error(*failure.not_updating);
        } else if (failure.fix && update.mode == UpdateMode::refused) {
            // In refused mode the file still goes through update_golden_file, and its result is
            // not used: with a blocker the function returns false whatever happens here.
            update_golden_file(update, failure.fix->path, display_text(failure.fix->path), *failure.fix->bytes);
        } else if (failure.fix) {
            print_to_standard_error("not updating " + display_text(failure.fix->path) +
                                    ": another check of this run fails, which no golden file records: " +
                                    first_line(blocker->failure.mismatch) + "\n");
        }
    }
    return false;
}

// A run that update mode did not accept leaves its actual values where the user asked for them.
void save_actual_values(const platform::EnvLookup& environment, const std::vector<PendingFailure>& failures) {
    const std::optional<ActualValueFolder> folder = actual_value_folder_from(environment);
    if (!folder) {
        return;
    }
    for (const PendingFailure& pending : failures) {
        // A failure without a fix has no golden file path to save under, so it is passed over.
        if (const std::optional<GoldenFix>& fix = pending.failure.fix) {
            save_actual_value(*folder, fix->path, *fix->bytes);
        }
    }
}

// Every mismatch, the runs so far, and what to do about them.
void print_hint(const CaseRuns& record, const std::vector<PendingFailure>& failures) {
    for (const PendingFailure& pending : failures) {
        // One write each: a diff of a large output is not copied to join the others.
        print_to_standard_error(pending.failure.mismatch);
    }
    std::string text = runs_text(record);
    // `failures` must not be empty; `settle` returns early on an empty queue, which ensures it.
    const std::size_t failing_run = failures.front().run_number;
    // Tested first, so that no accept command is offered while an earlier run is in doubt. If run
    // 1 exited with 1 and a check on run 2 fails, the text points to run 1 even when every failure
    // has a fix.
    if (const std::optional<std::size_t> earlier = unsuccessful_earlier_run(record, failing_run)) {
        text += "Run " + std::to_string(*earlier) + " ended with " + status_text(record.runs[*earlier - 1]) +
                " and no check judges it: it may be why run " + std::to_string(failing_run) +
                " fails. Accept nothing before it runs as it should.\n";
    } else if (std::all_of(failures.begin(), failures.end(), has_fix)) {
        std::string what;
        for (const PendingFailure& pending : failures) {
            what += (what.empty() ? "" : " and ") + pending.failure.fix->what;
        }
        text += "To accept " + what + ", run:\n" + accept_command_lines(record.case_name);
    } else if (std::any_of(failures.begin(), failures.end(),
                           [](const PendingFailure& pending) { return pending.failure.not_updating.has_value(); })) {
        text +=
            "Update mode cannot accept this run: the tool was ended by a signal, which leaves no exit code to "
            "record.\n";
    } else {
        text +=
            "Update mode cannot accept this run: it records exit codes and outputs, not the other checks "
            "that fail.\n";
    }
    print_to_standard_error(text);
}

}  // namespace

StreamExcerpt stream_excerpt(std::string_view bytes) {
    // Up to twice the excerpt size the stream is kept whole in `head`, with `left_out` 0, which
    // stream_display reads as "nothing was cut".
    if (bytes.size() <= 2 * kStreamExcerptBytes) {
        return {std::string(bytes), {}, 0};
    }
    const std::size_t head_end = sequence_boundary(bytes, kStreamExcerptBytes);
    // Both cuts can only move back, so the head may be a little shorter than the excerpt size and
    // the tail a little longer. `left_out` is taken from the moved positions, so the three parts
    // still add up to the stream's size.
    const std::size_t tail_start = sequence_boundary(bytes, bytes.size() - kStreamExcerptBytes);
    return {std::string(bytes.substr(0, head_end)), std::string(bytes.substr(tail_start)), tail_start - head_end};
}

std::string stream_display(const StreamExcerpt& excerpt) {
    std::string out;
    append_lines(out, excerpt.head, excerpt.left_out == 0);
    if (excerpt.left_out > 0) {
        out += "    ... " + std::to_string(excerpt.left_out) + " bytes left out ...\n";
        append_lines(out, excerpt.tail, true);
    }
    return out;
}

std::string pasteable_command(const platform::ProcessCommand& command) {
    std::string line;
    for (const auto& [name, value] : command.environment) {
        // The name is written bare, because a shell does not take a quoted name as an assignment.
        // The assignments come before the program, so they apply to this one command.
        line += name + "=" + shell_word_of_bytes(value) + " ";
    }
    line += shell_word_of_bytes(command.program);
    for (const std::string& argument : command.arguments) {
        line += " " + shell_word_of_bytes(argument);
    }
    return line;
}

std::vector<TestEntry> with_run_records(std::vector<TestEntry> entries) {
    for (TestEntry& entry : entries) {
        // The old body is moved into the lambda before the lambda replaces it in the entry. The
        // name is copied, as the entry still needs its own.
        entry.body = [body = std::move(entry.body), name = entry.name]() -> std::optional<std::string> {
            // The order of these locals matters: `homes` is destroyed first, while `passed` and
            // the record it refers to still exist, and the record goes last, after its pointer has
            // been taken off the thread.
            CaseRuns record{name, {}, {}};
            const InstalledRecord installed(record);
            bool passed = false;
            const HomesAtTheEnd homes(record, passed);
            std::optional<std::string> failure = body();
            // Comes before `passed` is set, so a report that throws leaves it false and the homes
            // are treated as those of a failed case. It also runs when the body returned a
            // failure, so a queued check is reported ahead of that one.
            case_runs::settle();
            passed = !failure;
            return failure;
        };
    }
    return entries;
}

namespace case_runs {

void settle() {
    if (running_case == nullptr || running_case->pending.empty()) {
        return;
    }
    // Leaves the record's queue empty before any report is made, so a second call finds nothing to
    // report.
    std::vector<PendingFailure> failures = std::exchange(running_case->pending, {});
    // Read once, so that update mode, the folder for actual values and the hint are all decided
    // from the same settings.
    const platform::EnvLookup environment = platform::process_environment_bytes();
    const GoldenUpdate update = golden_update_from(environment);
    if (update.requested() && accept_in_update_mode(update, failures)) {
        // Accepted failures are dropped without a report, and the case goes on as if the checks
        // had passed.
        return;
    }
    save_actual_values(environment, failures);
    if (golden_diff_from(environment)) {
        print_hint(*running_case, failures);
    }
    // The hint's texts and the files (a diff, an output) are let go before the report is made.
    const std::function<void()> report = std::move(failures.front().failure.report);
    failures.clear();
    report();
}

void note_started(const platform::ProcessCommand& command) {
    if (running_case != nullptr) {
        running_case->started.push_back(command);
    }
}

// Without a running case the home is not held, and the by-value parameter ends with the call.
void hold_home(platform::TempDir home, KeepHomes keep) {
    if (running_case != nullptr) {
        running_case->homes.push_back({std::move(home), keep});
    }
}

std::size_t add_run(RecordedRun run) {
    if (running_case == nullptr) {
        // Real runs are numbered from 1, so 0 can stand for "not recorded".
        return 0;
    }
    running_case->runs.push_back(std::move(run));
    return running_case->runs.size();
}

bool judged_together() {
    // False here whatever the environment asks for, since there would be no record to queue in.
    // fail_check depends on this: it uses `running_case` without a null check of its own.
    if (running_case == nullptr) {
        return false;
    }
    const platform::EnvLookup environment = platform::process_environment_bytes();
    return golden_diff_from(environment) || golden_update_from(environment).requested() ||
           actual_value_folder_from(environment).has_value();
}

void fail_check(std::size_t run_number, CheckFailure failure) {
    if (!judged_together()) {
        failure.report();
        return;
    }
    running_case->pending.push_back({run_number, std::move(failure)});
}

void hint_before_failure(std::string_view hint) {
    // Nothing is printed unless hints are on. With them on but no case running, the hint's own
    // lines are printed without a list of runs.
    if (!golden_diff_from(platform::process_environment_bytes())) {
        return;
    }
    std::string text(hint);
    if (running_case != nullptr) {
        text += runs_text(*running_case);
    }
    print_to_standard_error(text);
}

}  // namespace case_runs

}  // namespace golden
