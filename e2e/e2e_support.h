// Support for the end-to-end tests: running the built executables, and the project root that the
// golden_vell_e2e build reads its golden files and its default tool from.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/behaviour_variables.h"
#include "platform/temp_dir.h"

namespace golden::e2e {

// Ends the first failure report of a run.
inline constexpr std::string_view kBacktraceNote =
    "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n";

// The nine cases these tests know by what they do, in registry order. A test that depends on
// what particular cases do names them, or selects them with selecting(), so that a case added to
// the suite leaves it as it is.
inline const std::vector<std::string> kKnownCaseNames{
    "golden_cleanup_session_empty", "golden_deliver", "golden_deliver_no_target", "golden_list_empty",
    "golden_session_resume_empty",  "golden_setup",   "golden_stop_all",          "golden_stop_nonexistent",
    "golden_unknown_cmd",
};

// Every case of the built suite in registry order, as `golden_vell --list --format terse` names
// them; listed once per test program. A listing that fails or cannot be read fails the test.
const std::vector<std::string>& listed_case_names();

// The listed cases whose names contain `part`, as a filter on the command line selects them.
std::vector<std::string> listed_case_names_containing(std::string_view part);

// How many of the listed cases a run that selects `selected` of them counts as filtered out.
std::size_t filtered_out(std::size_t selected);

// "--exact" and the names: the arguments that select exactly these cases.
std::vector<std::string> selecting(const std::vector<std::string>& names);

// The pretty report of a run of one case of the suite, masked as mask_run_details masks it: passed,
// or failed with one report.
std::string passed_run(std::string_view name);
std::string failed_run(std::string_view name, std::string_view position, std::string_view message);

using Environment = std::vector<std::pair<std::string, std::string>>;

struct Execution {
    int exit_code = 0;  // -1 when ended by a signal
    std::string standard_output;
    std::string standard_error;
};

// Runs a built executable with `extra` set on top of the test's environment. The variables that
// change how the suite or the fake tool behave (VELL_BINARY, CI, GOLDEN_*, FAKE_VELL_*, the sharding,
// filter and result-file variables a distributed test runner sets, GitHub Actions' own, and the
// XDG base folders, which the suite moves into each home only when it inherits them) are
// removed from the inherited environment first, so only what a test sets reaches the child. A
// child that cannot be started fails the calling test.
Execution run_executable(const std::string& program, const std::vector<std::string>& arguments,
                         const Environment& extra = {});

// Runs the built suite, golden_vell, as run_executable does.
Execution run_suite(const std::vector<std::string>& arguments, const Environment& environment = {});

// `items` with `more` after them: arguments or variables on top of a common set.
template <typename Item>
std::vector<Item> with(std::vector<Item> items, const std::vector<Item>& more) {
    items.insert(items.end(), more.begin(), more.end());
    return items;
}

// What allows the unstable options in a run of the suite.
inline const Environment kUnstable{{"GOLDEN_UNSTABLE", ""}};

// What golden_setup looks for.
inline const Environment kReadySetup = {{"FAKE_VELL_STDERR", "READY:testid\\n"}, {"FAKE_VELL_MARKER", "file"}};

// The hint the tool gives on standard error for an empty listing.
inline constexpr std::string_view kListHint = "No online listeners. Pass --all to include offline.";

// Runs a built executable as run_executable does, but with a new pseudo-terminal as its standard
// output and error, as in an interactive shell; standard_output holds what the terminal received
// (line feeds arrive as "\r\n"). The terminal variables (TERM, TERMINFO, TERMINFO_DIRS, MSYSCON,
// NO_COLOR) are removed from the inherited environment too, so only what a test sets reaches the
// child.
Execution run_on_terminal(const std::string& program, const std::vector<std::string>& arguments,
                          const Environment& extra = {});

// A fresh temporary directory, removed when released; throws when none can be made.
platform::TempDir fresh_dir();

// The bytes of a file; empty when it cannot be read.
std::string read_bytes(const std::filesystem::path& path);
// The lines of a text, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);
void write_bytes(const std::filesystem::path& path, std::string_view bytes);

// Replaces the run-dependent parts of a report with fixed words: "({id}) panicked" becomes
// "(TID) panicked" and "finished in {t}s" becomes "finished in Ts".
std::string mask_run_details(std::string_view text);

// "tests/golden_vell.cpp:{line}:{col}" of a check called where `call` starts, in the one line of the
// suite source that holds it (the test fails unless exactly one line does): `call` begins with the
// callee as written ("golden::fatal_stop(\"a process"), and the position is the one the compiler
// reports, as compiled_call_position (runner/source_position_testing.h) finds it.
std::string suite_position(std::string_view call);

// The same within the case `case_name`, from its GOLDEN_CASE line to the next: the first line there
// that holds `call` (the test fails unless one does).
std::string case_position(std::string_view case_name, std::string_view call);

// The project root of golden_vell_e2e, held for as long as this object lives: tests in several
// processes take turns, because they rewrite the same golden files and default tool. The root's
// usual state is the stand-in tool's golden files (every key's exit code, and list_empty.stdout)
// with fake_vell as the default tool. A test that changes the root, itself or through a run of
// the suite (update mode), holds it alone, from that state, and puts it back before it lets go; a
// test that only runs the suite against that state holds it shared (Use::reads), beside the others
// that do. A process that ended while it held the root alone leaves it marked as not in its usual
// state, and the next test to hold it puts it back.
class E2eRoot {
public:
    enum class Use { changes, reads };

    explicit E2eRoot(Use use = Use::changes);
    ~E2eRoot();
    E2eRoot(const E2eRoot&) = delete;
    E2eRoot& operator=(const E2eRoot&) = delete;

    static std::filesystem::path path();
    static std::filesystem::path golden_dir();
    static std::filesystem::path default_tool();

    // Writes tests/golden/vell/{file_name}; Use::changes only, as are the three below.
    void write_golden(std::string_view file_name, std::string_view bytes) const;
    void remove_golden(std::string_view file_name) const;
    // Makes the default tool a link to `program`, or removes it.
    void install_tool(const std::filesystem::path& program) const;
    void remove_tool() const;

private:
    bool take_lock(int operation) const;
    void expect_changes() const;

    Use use_;
    int lock_descriptor_ = -1;
};

// The default tool and the golden folder of golden_vell_e2e, as the suite's messages print them.
inline const std::string kToolText = (E2eRoot::path() / "target/debug/vell").string();
inline const std::string kGoldenText = (E2eRoot::path() / "tests/golden/vell").string();

}  // namespace golden::e2e
