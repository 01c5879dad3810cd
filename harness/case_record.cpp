/*
 * Runs a case's body with its record installed as the thread's current one, and settles what the
 * body left open when it ends. Tool runs fill `runs_` and `started_`, and failed checks that wait
 * go to `pending_`. end_on_failed_checks empties that queue, either by accepting it in update mode
 * or by throwing the report of the first failure; `run` calls it after the body, and
 * before_tool_command calls it in between. Homes, stale saved values and the acceptance note are
 * handled in a destructor, so a thrown failure gets them too.
 */
#include "harness/case_record.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "harness/left_processes.h"
#include "harness/update_mode.h"
#include "runner/capture.h"
#include "runner/failure_report.h"

namespace golden {

namespace {

thread_local CaseRecord* running_case = nullptr;

// Installs a case's record on its thread for as long as the case's body runs.
class InstalledRecord {
public:
    // The earlier pointer is put back on destruction, so a record installed inside another hands
    // the thread back to the outer one.
    explicit InstalledRecord(CaseRecord& record) : previous_(std::exchange(running_case, &record)) {}
    ~InstalledRecord() { running_case = previous_; }
    InstalledRecord(const InstalledRecord&) = delete;
    InstalledRecord& operator=(const InstalledRecord&) = delete;

private:
    CaseRecord* previous_;
};

// Calls `at_the_end` with whether the case passed when it ends, however it ends.
template <typename AtTheEnd>
class CaseEnd {
public:
    // `passed` is kept by reference and read on destruction, so a value set after construction
    // counts. The bool must be declared before this object to outlive it.
    CaseEnd(const bool& passed, AtTheEnd at_the_end) : passed_(passed), at_the_end_(std::move(at_the_end)) {}
    ~CaseEnd() { at_the_end_(passed_); }
    CaseEnd(const CaseEnd&) = delete;
    CaseEnd& operator=(const CaseEnd&) = delete;

private:
    const bool& passed_;
    AtTheEnd at_the_end_;
};

}  // namespace

CaseRecord& CaseRecord::running() {
    if (running_case == nullptr) {
        fatal_stop("a check or tool run of the golden harness was called where no case runs");
    }
    return *running_case;
}

std::optional<std::string> CaseRecord::run(const TestBody& body) {
    // Locals are destroyed in reverse order: the end-of-case work runs first, with this record
    // still installed and `passed` still alive.
    const InstalledRecord installed(*this);
    // Stays false until the last step, so an exception from the body or from either call after it
    // makes the end of the case treat it as failed.
    bool passed = false;
    const CaseEnd homes(passed, [this](bool case_passed) {
        keep_or_remove_homes(case_passed);
        remove_stale_actual_values();
        if (!case_passed) {
            note_failure_for_acceptance();
        }
    });
    std::optional<std::string> failure = body();
    // Failed checks come before left processes: when both are present, the throw here means the
    // check's report is the one that ends the case.
    end_on_failed_checks();
    end_on_left_processes();
    passed = !failure;
    return failure;
}

void CaseRecord::before_tool_command() { end_on_failed_checks(); }

void CaseRecord::end_on_failed_checks() {
    if (pending_.empty()) {
        return;
    }
    // The queue is emptied before anything can throw, so no later call reports the same failures
    // again.
    std::vector<FailedCheck> failures = std::exchange(pending_, {});
    const SuiteSettings& settings = suite_.settings;
    if (settings.update.requested() && accept_in_update_mode(settings.update, failures)) {
        return;
    }
    // Values are saved before the hint is printed, because the hint is given the names in
    // `saved_values_`.
    if (settings.actual_values) {
        saved_values_ = save_actual_values(*settings.actual_values, failures);
    }
    ended_on_checks_ = true;
    // Needs the complete list, so it runs before the first failure is moved out and the rest
    // cleared.
    acceptance_refusal_ = acceptance_refusal(runs_, failures);
    std::string lead;
    if (settings.hints) {
        lead = print_check_hint(case_name_, runs_, failures, settings, saved_values_);
    }
    // The hint's texts and the other failures (a diff, an output) are let go before the report is made.
    const FailedCheck first = std::move(failures.front());
    failures.clear();
    try {
        report_failed_check(first);
    } catch (CaseFailure& failure) {
        failure.set_lead(std::move(lead));
        throw;
    }
}

void CaseRecord::note_started(const platform::ProcessCommand& command) { started_.push_back({command}); }

std::size_t CaseRecord::add_run(RecordedRun run) {
    runs_.push_back(std::move(run));
    // A run is added right after it started, and ended: it is the last one started.
    started_of_run_.push_back(started_.size());
    return runs_.size();
}

void CaseRecord::note_check(std::size_t run_number, ReplayCheck check) {
    if (run_number == 0 || run_number > started_of_run_.size()) {
        return;
    }
    check.run = started_of_run_[run_number - 1];
    // The check is filed under the latest command, not the one it judges: a check on run 1 made
    // after run 2 started sits with run 2 and carries `run` 1. A replay thus meets it where the
    // case made it.
    started_.back().checks.push_back(std::move(check));
}

void CaseRecord::fail_check(FailedCheck failed) {
    if (!suite_.settings.failed_checks_wait()) {
        // Relies on the report leaving by an exception, as there is no return before the push.
        report_failed_check(failed);
    }
    pending_.push_back(std::move(failed));
}

void CaseRecord::hint_before_failure(std::string_view hint) const {
    if (suite_.settings.hints) {
        print_to_standard_error(std::string(hint) + runs_text(case_name_, runs_, suite_.settings));
    }
}

void CaseRecord::hold_home(platform::TempDir home, KeepHomes keep) { homes_.push_back({std::move(home), keep}); }

std::size_t CaseRecord::end_processes_left_in(const std::filesystem::path& home, LeftProcesses leaks,
                                              const SourcePosition& at) {
    const std::vector<platform::FoundProcess> killed = platform::kill_processes_in(home);
    for (const platform::FoundProcess& process : killed) {
        say_on_standard_error(killed_process_line(case_name_, process));
    }
    if (leaks == LeftProcesses::fail && !killed.empty()) {
        // Keeps the position of the first home that had leaks; later homes add their processes but
        // not their position.
        if (failing_leaks_.empty()) {
            failing_leaks_at_ = at;
        }
        failing_leaks_.insert(failing_leaks_.end(), killed.begin(), killed.end());
    }
    return killed.size();
}

void CaseRecord::remove_home(platform::TempDir home) const { suite_.home_remover.remove(case_name_, std::move(home)); }

void CaseRecord::end_on_left_processes() {
    if (!failing_leaks_.empty()) {
        fail_case(left_processes_failure(std::exchange(failing_leaks_, {})), failing_leaks_at_);
    }
}

void CaseRecord::note_failure_for_acceptance() const {
    suite_.acceptance.note_failed(
        case_name_, {ended_on_checks_ ? acceptance_refusal_ : std::string(kNotEndedByACheck), saved_values_});
}

// The folder keeps of the case only what update mode would accept of this run.
void CaseRecord::remove_stale_actual_values() const {
    if (const std::optional<ActualValueFolder>& folder = suite_.settings.actual_values) {
        golden::remove_stale_actual_values(*folder, golden_files_read_, saved_values_);
    }
}

void CaseRecord::keep_or_remove_homes(bool passed) {
    for (HeldHome& held : homes_) {
        if (held.keep == KeepHomes::all || (held.keep == KeepHomes::failed && !passed)) {
            suite_.kept_homes.keep(case_name_, std::move(held.home), reproduce_script(case_name_, started_));
        } else {
            remove_home(std::move(held.home));
        }
    }
    homes_.clear();
}

std::vector<TestEntry> with_case_records(std::vector<TestEntry> entries, SuiteState& suite) {
    for (TestEntry& entry : entries) {
        // The record is created inside the lambda, so calling an entry's body again starts from an
        // empty one. `suite` is captured by reference and must outlive the returned entries.
        entry.body = [body = std::move(entry.body), name = entry.name, &suite]() -> std::optional<std::string> {
            CaseRecord record(name, suite);
            return record.run(body);
        };
    }
    return entries;
}

}  // namespace golden
