/*
 * Runs the suite or another program as a child with a filtered environment, on pipes or on a
 * pseudo-terminal, and builds the texts and source positions that tests compare the output with.
 * The suite's own listing, taken once per process, supplies the counts of filtered-out cases in
 * those texts. E2eRoot shares one project root between processes through a file lock and a mark
 * file. The mark vouches for the root's usual state, so it is removed before anything changes and
 * written last when the state is restored.
 */
#include "e2e/e2e_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

#include "e2e/terse_listing.h"
#include "platform/process.h"
#include "runner/source_position_testing.h"

extern char** environ;

namespace golden::e2e {

namespace fs = std::filesystem;

namespace {

// Dropped by run_on_terminal on top of the behaviour variables, so that a run there depends on the
// test's `extra` and not on the terminal the tests were started from.
bool is_terminal_variable(std::string_view name) {
    return name == "TERM" || name == "TERMINFO" || name == "TERMINFO_DIRS" || name == "MSYSCON" || name == "NO_COLOR";
}

// `env -u NAME ...` for every inherited variable for which `removed` holds.
std::vector<std::string> unset_variables(bool (*removed)(std::string_view name)) {
    std::vector<std::string> arguments;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view assignment(*entry);
        // For an entry without '=', find gives npos and the whole entry counts as the name.
        const std::string_view name = assignment.substr(0, assignment.find('='));
        if (removed(name)) {
            arguments.push_back("-u");
            arguments.emplace_back(name);
        }
    }
    return arguments;
}

// The arguments of `env` that run `program` in the inherited environment without the variables for
// which `removed` holds, then `extra` on top. The variables of `extra` are arguments too, since `env`
// would remove them from its own environment along with the inherited ones of the same name.
std::vector<std::string> env_arguments(bool (*removed)(std::string_view name), const Environment& extra,
                                       const std::string& program, const std::vector<std::string>& arguments) {
    // `env` reads options, then assignments, then the program, so this order is fixed. With CI
    // inherited and CI=1 in `extra`, the result is `-u CI CI=1 program`, and the program sees
    // CI=1. A `program` holding '=' would be read as one more assignment.
    std::vector<std::string> texts = unset_variables(removed);
    for (const auto& [name, value] : extra) {
        texts.push_back(name + "=" + value);
    }
    texts.push_back(program);
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    return texts;
}

// Reads the terminal until every process that had it open has closed it (then Linux answers EIO).
std::string read_until_closed(int terminal) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(terminal, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            // End of file and every error but EINTR end the reading alike, and the text read so
            // far is kept.
            return text;
        }
    }
}

}  // namespace

// When `env` itself cannot be run, this records a test failure and returns an empty Execution. A
// missing `program` is no such failure: `env` starts, finds nothing and exits with 127, which
// arrives as the exit code.
Execution run_executable(const std::string& program, const std::vector<std::string>& arguments,
                         const Environment& extra) {
    const platform::ProcessCommand command{"env", env_arguments(is_behaviour_variable, extra, program, arguments), {}};
    platform::Result<platform::ProcessOutput> output = platform::run_process(command);
    if (!output) {
        ADD_FAILURE() << "cannot run " << program << ": " << output.error().diagnostic();
        return {};
    }
    platform::ProcessOutput& finished = output.value();
    return {finished.exit_code, std::move(finished.standard_output), std::move(finished.standard_error)};
}

Execution run_suite(const std::vector<std::string>& arguments, const Environment& environment) {
    return run_executable(GOLDEN_VELL_PATH, arguments, environment);
}

// Both output streams go to the one terminal, so standard_output holds them interleaved and
// standard_error stays empty. With Linux's default terminal settings each "\n" written arrives
// here as "\r\n".
Execution run_on_terminal(const std::string& program, const std::vector<std::string>& arguments,
                          const Environment& extra) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        if (terminal >= 0) {
            ::close(terminal);
        }
        return {};
    }
    // The parent opens the device close-on-exec; the copies that dup2 makes in the child lack that
    // flag, so only its standard output and standard error stay open there.
    const int device = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device < 0) {
        ADD_FAILURE() << "cannot open the pseudo-terminal's device: " << std::strerror(errno);
        ::close(terminal);
        return {};
    }

    std::vector<std::string> texts =
        env_arguments([](std::string_view name) { return is_behaviour_variable(name) || is_terminal_variable(name); },
                      extra, program, arguments);
    texts.insert(texts.begin(), "env");
    // These pointers lead into the strings of `texts`, which must not change or move until the
    // spawn has returned.
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, device, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, device, STDERR_FILENO);
    pid_t child = 0;
    // The return value is the error number itself; errno is not the place to look, hence
    // strerror(spawned) below.
    const int spawned = ::posix_spawnp(&child, "env", &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // Only the child may hold the device now, so that reading ends when the child does.
    ::close(device);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << program << ": " << std::strerror(spawned);
        ::close(terminal);
        return {};
    }

    Execution execution;
    // Reading comes before waiting: a child that fills the terminal's buffer blocks until someone
    // reads, and would never exit if it were waited for first.
    execution.standard_output = read_until_closed(terminal);
    ::close(terminal);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit code and is reported as -1.
    execution.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return execution;
}

// Throws where the runs above only record a failure, so that a test never goes on without a
// directory. The caller owns the result.
platform::TempDir fresh_dir() {
    platform::Result<platform::TempDir> dir = platform::TempDir::create();
    if (!dir) {
        throw std::runtime_error("no temporary directory: " + dir.error().diagnostic());
    }
    return std::move(dir).value();
}

// A file that is missing or cannot be opened reads as empty. is_in_usual_state relies on this for
// a missing mark.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A final line feed adds no empty line: "a\nb" and "a\nb\n" both give two lines. A "\r" stays at
// the end of its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Replaces the whole file. A failed assertion leaves only this function, so the caller carries on
// with the failure recorded.
void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first brings out errors that buffering would otherwise hide until the stream is
    // destroyed; a file that did not open fails here too.
    ASSERT_TRUE(out.flush()) << "cannot write " << path;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Replaces every `before{digits}after` (digits may include one '.') with `before{word}after`.
std::string mask_number(std::string_view text, std::string_view before, std::string_view after, std::string_view word) {
    // `done` marks the end of the input already copied. In "finished in 0.12s", `end` stops at the
    // "s", "finished in T" is appended, and the "s" follows with the next stretch copied.
    std::string masked;
    std::size_t done = 0;
    for (std::size_t at = text.find(before); at != std::string_view::npos; at = text.find(before, at + 1)) {
        std::size_t end = at + before.size();
        while (end < text.size() && (is_digit(text[end]) || text[end] == '.')) {
            ++end;
        }
        // Without a digit or point after `before`, or with other text than `after` behind them,
        // the passage stays as it is.
        if (end == at + before.size() || text.substr(end, after.size()) != after) {
            continue;
        }
        masked.append(text.substr(done, at - done)).append(before).append(word);
        done = end;
    }
    return masked.append(text.substr(done));
}

}  // namespace

// Replaces the thread id and the run time, which differ from run to run, by the "TID" and "T" that
// passed_run and failed_run write.
std::string mask_run_details(std::string_view text) {
    const std::string masked = mask_number(text, "' (", ") panicked at ", "TID");
    return mask_number(masked, "finished in ", "s", "T");
}

namespace {

std::vector<std::string> suite_source_lines() {
    std::ifstream source(fs::path(GOLDEN_SOURCE_DIR) / "tests" / "golden_vell.cpp");
    std::vector<std::string> lines;
    for (std::string line; std::getline(source, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The position of the check called where `call` stands on line `index` (0-based).
std::string position_on(const std::vector<std::string>& lines, std::size_t index, std::string_view call) {
    // suite_position passes lines.size() when it found nothing. The empty line then fails the
    // expectation below, and the clamped substr keeps the npos from throwing.
    const std::string found = index < lines.size() ? lines[index] : std::string();
    const std::size_t call_at = found.find(call);
    EXPECT_NE(call_at, std::string::npos) << call << " in " << found;
    std::string source = found.substr(std::min(call_at, found.size()));
    // The call may run on over later lines, so everything from it to the end of the file is handed
    // over.
    for (std::size_t next = index + 1; next < lines.size(); ++next) {
        source.append("\n").append(lines[next]);
    }
    const SourcePosition at = testing_support::compiled_call_position(
        "tests/golden_vell.cpp", static_cast<unsigned>(index + 1), static_cast<unsigned>(call_at + 1), source);
    return std::string(at.file) + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

// The character after the name must close or continue the argument list, so "list" does not match
// GOLDEN_CASE(list_all).
bool declares_case(std::string_view line, std::string_view case_name) {
    const std::string head = "GOLDEN_CASE(" + std::string(case_name);
    return line.starts_with(head) && line.size() > head.size() &&
           (line[head.size()] == ')' || line[head.size()] == ',');
}

}  // namespace

// The text should stand on exactly one line of the suite's source. With several, a failure is
// recorded and the last one is used.
std::string suite_position(std::string_view call) {
    const std::vector<std::string> lines = suite_source_lines();
    std::size_t found = lines.size();
    std::size_t matches = 0;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (lines[index].find(call) != std::string::npos) {
            ++matches;
            found = index;
        }
    }
    EXPECT_EQ(matches, 1u) << "lines holding: " << call;
    return position_on(lines, found, call);
}

// Searches one case only, so the same call may stand in others too; the first line holding it
// counts.
std::string case_position(std::string_view case_name, std::string_view call) {
    const std::vector<std::string> lines = suite_source_lines();
    std::size_t index = 0;
    while (index < lines.size() && !declares_case(lines[index], case_name)) {
        ++index;
    }
    EXPECT_LT(index, lines.size()) << "no GOLDEN_CASE(" << case_name << ")";
    // The search starts below the declaration's own line and ends at the next line that begins
    // with a case. For an unknown case the index is already past the end, so the loop is skipped
    // and a second failure is recorded.
    for (++index; index < lines.size() && !lines[index].starts_with("GOLDEN_CASE("); ++index) {
        if (lines[index].find(call) != std::string::npos) {
            return position_on(lines, index, call);
        }
    }
    ADD_FAILURE() << "no line of " << case_name << " holds: " << call;
    return {};
}

// The suite is started on the first call only; later calls return the same list, even when that
// first listing failed.
const std::vector<std::string>& listed_case_names() {
    static const std::vector<std::string> kNames = [] {
        const Execution listing = run_executable(GOLDEN_VELL_PATH, {"--list", "--format", "terse"});
        EXPECT_EQ(listing.exit_code, 0) << listing.standard_error;
        return names_in_terse_listing(listing.standard_output);
    }();
    return kNames;
}

std::vector<std::string> listed_case_names_containing(std::string_view part) {
    std::vector<std::string> names;
    for (const std::string& name : listed_case_names()) {
        if (name.find(part) != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

// `selected` must not exceed the number of listed cases, or the unsigned difference wraps round.
// With 120 cases listed, filtered_out(1) is 119.
std::size_t filtered_out(std::size_t selected) { return listed_case_names().size() - selected; }

std::vector<std::string> selecting(const std::vector<std::string>& names) {
    std::vector<std::string> arguments{"--exact"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    return arguments;
}

namespace {

// Stands beside the root's usual state, holding what that state was made from: the source's
// golden files (their names, sizes and times) and the default tool, so that a root made from
// golden files since changed is not taken for the usual one.
fs::path usual_state_mark() { return E2eRoot::path() / ".e2e.usual"; }

fs::path source_golden_dir() { return fs::path(GOLDEN_SOURCE_DIR) / "tests" / "golden" / "vell"; }

std::string usual_state_made_from() {
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(source_golden_dir())) {
        files.push_back(entry.path().filename().string() + " " + std::to_string(entry.file_size()) + " " +
                        std::to_string(entry.last_write_time().time_since_epoch().count()));
    }
    // Directory iteration has no set order, and the mark is compared as one text, so unsorted
    // lines could make equal folders look different.
    std::sort(files.begin(), files.end());
    std::string text = std::string(FAKE_VELL_PATH) + "\n";
    for (const std::string& file : files) {
        text += file + "\n";
    }
    return text;
}

// Compares the mark, not the files under the root, so whoever changes the root must remove the
// mark first. A missing mark never matches, since the expected text holds at least a line feed.
bool is_in_usual_state() { return read_bytes(usual_state_mark()) == usual_state_made_from(); }

// Nothing below the root but the lock is touched before the lock is held: fs::copy copies nothing
// into a folder that another process makes between its check and its own making of it.
void put_in_usual_state() {
    // Needs the exclusive lock. With the mark gone first and written last, a process that dies
    // midway leaves a root that the next holder rebuilds.
    fs::remove(usual_state_mark());
    fs::remove_all(E2eRoot::golden_dir());
    fs::create_directories(E2eRoot::golden_dir().parent_path());
    fs::copy(source_golden_dir(), E2eRoot::golden_dir(), fs::copy_options::recursive);
    fs::create_directories(E2eRoot::default_tool().parent_path());
    // create_symlink fails on an existing path. This removes the link itself and leaves the
    // program it points to alone.
    fs::remove(E2eRoot::default_tool());
    fs::create_symlink(FAKE_VELL_PATH, E2eRoot::default_tool());
    write_bytes(usual_state_mark(), usual_state_made_from());
}

}  // namespace

// With Use::changes the root is held exclusively until destruction; otherwise the lock ends up
// shared, and several processes can read the usual state at once.
E2eRoot::E2eRoot(Use use) : use_(use) {
    fs::create_directories(path());
    // flock is released by the system if a test process dies while holding it.
    lock_descriptor_ = ::open((path() / ".e2e.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock_descriptor_ < 0) {
        ADD_FAILURE() << "cannot open the lock of the end-to-end project root " << path();
        return;
    }
    if (use == Use::changes) {
        if (!take_lock(LOCK_EX)) {
            return;
        }
        if (!is_in_usual_state()) {
            put_in_usual_state();
        }
        // From here on the root may change; a process that ends before the destructor leaves it so.
        fs::remove(usual_state_mark());
        return;
    }
    // Changing a shared lock into an exclusive one, and back, lets another holder in between.
    while (take_lock(LOCK_SH) && !is_in_usual_state()) {
        // Another process may have rebuilt the root during the wait for the exclusive lock, so the
        // state is checked again. The loop then goes back to the shared lock and tests once more
        // before leaving.
        if (take_lock(LOCK_EX) && !is_in_usual_state()) {
            put_in_usual_state();
        }
    }
}

// The root is restored while the lock is still held, so the next holder does not meet a half-made
// state. A shared holder only lets go.
E2eRoot::~E2eRoot() {
    if (lock_descriptor_ < 0) {
        return;
    }
    if (use_ == Use::changes) {
        put_in_usual_state();
    }
    ::close(lock_descriptor_);  // releases the lock
}

// Waits until the lock is granted, converting one already held on this descriptor. The lock
// belongs to the opened file, not to the process: a second E2eRoot made in a thread that already
// holds an exclusive one would wait for ever.
bool E2eRoot::take_lock(int operation) const {
    while (::flock(lock_descriptor_, operation) != 0) {
        if (errno != EINTR) {
            ADD_FAILURE() << "cannot lock the end-to-end project root " << path() << ": " << std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Only records the failure; the caller's change still takes place.
void E2eRoot::expect_changes() const {
    EXPECT_EQ(use_, Use::changes) << "a test that holds the end-to-end project root shared changes it";
}

fs::path E2eRoot::path() { return GOLDEN_E2E_ROOT; }
fs::path E2eRoot::golden_dir() { return path() / "tests" / "golden" / "vell"; }
fs::path E2eRoot::default_tool() { return path() / "target" / "debug" / "vell"; }

// The test need not undo this, since the destructor rebuilds the folder from the source.
void E2eRoot::write_golden(std::string_view file_name, std::string_view bytes) const {
    expect_changes();
    write_bytes(golden_dir() / file_name, bytes);
}

void E2eRoot::remove_golden(std::string_view file_name) const {
    expect_changes();
    fs::remove(golden_dir() / file_name);
}

// remove_tool checks for exclusive use and clears the path for the new link. A relative `program`
// would be resolved from the link's own folder, not from the working directory.
void E2eRoot::install_tool(const fs::path& program) const {
    remove_tool();
    fs::create_symlink(program, default_tool());
}

void E2eRoot::remove_tool() const {
    expect_changes();
    fs::remove(default_tool());
}

// The expected output of a run that selects one case, to be compared after mask_run_details. The
// filtered-out count comes from the listing, so it follows the suite as cases are added.
std::string passed_run(std::string_view name) {
    return "\nrunning 1 test\ntest " + std::string(name) +
           " ... ok\n\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; " + std::to_string(filtered_out(1)) +
           " filtered out; finished in Ts\n\n";
}

// As passed_run, for one failing case. `position` has the file:line:column form that
// suite_position and case_position return.
std::string failed_run(std::string_view name, std::string_view position, std::string_view message) {
    const std::string n(name);
    return "\nrunning 1 test\ntest " + n + " ... FAILED\n\nfailures:\n\n---- " + n + " stdout ----\n" + "\nthread '" +
           n + "' (TID) panicked at " + std::string(position) + ":\n" + std::string(message) + "\n" +
           std::string(kBacktraceNote) + "\n\nfailures:\n    " + n +
           "\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; " + std::to_string(filtered_out(1)) +
           " filtered out; finished in Ts\n\n";
}

}  // namespace golden::e2e
