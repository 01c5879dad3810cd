// The golden suite for vell: nine end-to-end cases, each running one subcommand of the tool in a
// throw-away home and comparing what comes back with the golden files of the tool's project.
//
// Positions in failure reports are the call sites in this file; keep each check on one line.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "entry/run_registered.h"
#include "platform/current_executable.h"
#include "platform/debug_text.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/process.h"
#include "platform/process_arguments.h"
#include "platform/result.h"
#include "platform/standard_streams.h"
#include "platform/temp_dir.h"
#include "platform/thread.h"
#include "platform/utf8.h"
#include "reports/json_report.h"
#include "runner/capture.h"
#include "runner/checks.h"
#include "runner/failure_report.h"
#include "runner/golden_update.h"
#include "runner/source_position.h"
#include "runner/test_entry.h"
#include "runner/unified_diff.h"
#include "tests/golden_exit_code.h"
#include "tests/tool_time_limit.h"

namespace golden {
namespace {

namespace fs = std::filesystem;

// ---- Project paths ------------------------------------------------------------------------------

// The built tool's file name: the one place that knows whether executables carry an extension.
#if defined(_WIN32)
constexpr std::string_view tool_file_name = "vell.exe";
#else
constexpr std::string_view tool_file_name = "vell";
#endif

constexpr std::string_view suite_source_file = "tests/golden_vell.cpp";
constexpr std::string_view unexpected_error_text = "an operation expected to succeed returned an error";

using platform::path_from_utf8;

// The path as it crosses the process boundary: UTF-8 bytes.
std::string utf8_bytes(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path project_root() { return path_from_utf8(GOLDEN_PROJECT_ROOT); }
fs::path default_tool_path() { return project_root() / "target" / "debug" / path_from_utf8(tool_file_name); }
fs::path golden_dir() { return project_root() / "tests/golden/vell"; }

// The path as text, parts that are not valid UTF-8 shown as U+FFFD.
std::string display_text(const fs::path& path) { return platform::decode_utf8_lossy(utf8_bytes(path)); }

// The form in which the tool sees paths: display text with forward slashes only.
std::string path_text(const fs::path& path) {
    std::string text = display_text(path);
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

// ---- Failures of operations that should not fail ------------------------------------------------

[[noreturn]] void fail_unexpectedly(std::string_view diagnostic, const SourcePosition& at) {
    fail_case(std::string(unexpected_error_text) + ": " + std::string(diagnostic), at);
}

template <typename T>
T succeeded(platform::Result<T> result, const SourcePosition& at = SourcePosition::here()) {
    if (!result) {
        fail_unexpectedly(result.error().diagnostic(), at);
    }
    return std::move(result).value();
}

void succeeded(const platform::Status& status, const SourcePosition& at = SourcePosition::here()) {
    if (!status) {
        fail_unexpectedly(status.error().diagnostic(), at);
    }
}

// ---- Sandbox home -------------------------------------------------------------------------------

// A path under a sandbox home, shaped for checks that read naturally: home.path().join(...).exists().
class SandboxPath {
public:
    explicit SandboxPath(fs::path path) : path_(std::move(path)) {}

    SandboxPath join(std::string_view relative) const { return SandboxPath(path_ / path_from_utf8(relative)); }

    // Follows links, so a dangling link counts as absent; a directory counts as present.
    bool exists() const {
        std::error_code error;
        return fs::exists(path_, error);
    }

    const fs::path& native() const { return path_; }

private:
    fs::path path_;
};

// The tool text is escaped so that the file stays valid JSON whatever the path holds; an ordinary
// path passes unchanged.
std::string settings_json(std::string_view tool_text) {
    const std::string tool = json_escape(tool_text);
    return R"({"env":{"VELL":")" + tool + R"(","LIVE":")" + tool + R"( live"},"hooks":{}})";
}

// A fresh temporary home holding only .claude/settings.json, removed with its contents when the
// case ends, however it ends.
class SandboxHome {
public:
    static SandboxHome create() {
        platform::TempDir dir = succeeded(platform::TempDir::create());
        const fs::path claude_dir = dir.path() / ".claude";
        std::error_code error;
        fs::create_directories(claude_dir, error);
        succeeded(directory_status(error));
        const std::string tool_text = path_text(default_tool_path());
        succeeded(platform::write_file(claude_dir / "settings.json", settings_json(tool_text)));
        return SandboxHome(std::move(dir));
    }

    SandboxHome(SandboxHome&&) noexcept = default;
    SandboxHome(const SandboxHome&) = delete;
    SandboxHome& operator=(const SandboxHome&) = delete;

    SandboxPath path() const { return SandboxPath(dir_.path()); }

private:
    explicit SandboxHome(platform::TempDir dir) : dir_(std::move(dir)) {}

    static platform::Status directory_status(const std::error_code& error) {
        if (error) {
            return platform::IoError::from_os(error.value());
        }
        return {};
    }

    platform::TempDir dir_;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

Environment sandbox_environment(const SandboxHome& home, const fs::path& tool) {
    const fs::path home_dir = home.path().native();
    const std::string tool_text = path_text(tool);
    return {
        {"HOME", utf8_bytes(home_dir)},
        {"USERPROFILE", utf8_bytes(home_dir)},
        {"TUK_HOME", utf8_bytes(home_dir / ".tuk")},
        {"VELL", tool_text},
        {"LIVE", tool_text + " live"},
    };
}

// ---- Tool invocation ----------------------------------------------------------------------------

// The tool to run: VELL_BINARY when set to valid text (used as given), else the project's build.
// Read anew for every command so that each run sees the current environment.
fs::path tool_path() {
    if (const std::optional<std::string> override_path = platform::env_var("VELL_BINARY")) {
        return path_from_utf8(*override_path);
    }
    return default_tool_path();
}

// One prepared invocation; the case appends the tool's arguments one by one.
struct ToolCommand {
    platform::ProcessCommand process;

    ToolCommand&& arg(std::string argument) && {
        process.arguments.push_back(std::move(argument));
        return std::move(*this);
    }
};

// How one run ended: the exit code (-1 for a child ended by a signal) and both streams as bytes.
struct ToolRun {
    int status = 0;
    std::string standard_output;
    std::string standard_error;

    int exit_code() const { return status; }
    std::string stderr_text() const { return platform::decode_utf8_lossy(standard_error); }
};

ToolCommand tool_command(const SandboxHome& home) {
    const fs::path tool = tool_path();
    return ToolCommand{platform::ProcessCommand{utf8_bytes(tool), {}, sandbox_environment(home, tool)}};
}

// bash -c line, with VELL and LIVE naming the default tool, which the line runs as well.
ToolCommand shell_command(const SandboxHome& home, std::string line) {
    return ToolCommand{
        platform::ProcessCommand{"bash", {"-c", std::move(line)}, sandbox_environment(home, default_tool_path())}};
}

// A word for a bash line: ordinary paths go in as they are; anything else single-quoted, so that
// blanks or shell characters in the project root cannot change the line's meaning.
std::string shell_word(std::string_view text) {
    constexpr std::string_view plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./:+,=@%-";
    if (!text.empty() && text.find_first_not_of(plain) == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// "echo '{echoed}' | {default tool} {tool_arguments}"
std::string echo_into_tool(std::string_view echoed, std::string_view tool_arguments) {
    return "echo '" + std::string(echoed) + "' | " + shell_word(path_text(default_tool_path())) + " " +
           std::string(tool_arguments);
}

// GOLDEN_TOOL_TIMEOUT as given, and the limit it sets on every tool run.
struct ToolTimeLimit {
    std::string text;
    std::chrono::milliseconds limit;
};

// Read anew for every run, like VELL_BINARY; unset means no limit. A value that is not a limit
// ends the case rather than the run, so that every case reports it where it runs the tool.
std::optional<ToolTimeLimit> tool_time_limit(const SourcePosition& at) {
    const std::optional<std::string> text = platform::env_var(tool_timeout_variable);
    if (!text) {
        return std::nullopt;
    }
    const std::optional<std::chrono::milliseconds> limit = parse_tool_timeout(*text);
    if (!limit) {
        fail_case(std::string(tool_timeout_variable) + " must be a number of seconds greater than 0 and at most " +
                      std::to_string(longest_tool_timeout_seconds) + ", such as 30 or 0.5; got " +
                      platform::debug_quoted(*text),
                  at);
    }
    return ToolTimeLimit{*text, *limit};
}

platform::ProcessCommand limited(const platform::ProcessCommand& command, const std::optional<ToolTimeLimit>& limit) {
    platform::ProcessCommand bounded = command;
    if (limit) {
        bounded.time_limit = limit->limit;
    }
    return bounded;
}

// "`{program} {arguments}` did not finish within {limit} s (GOLDEN_TOOL_TIMEOUT); ...", each word
// quoted as a shell would need it.
std::string timed_out_text(const platform::ProcessCommand& command, const ToolTimeLimit& limit) {
    std::string text = "`";
    text += shell_word(platform::decode_utf8_lossy(command.program));
    for (const std::string& argument : command.arguments) {
        text += ' ';
        text += shell_word(platform::decode_utf8_lossy(argument));
    }
    text += "` did not finish within ";
    text += limit.text;
    text += " s (";
    text += tool_timeout_variable;
    text += "); killed it and every process it started";
    return text;
}

ToolRun run(const ToolCommand& command, std::string_view message, const SourcePosition& at = SourcePosition::here()) {
    const std::optional<ToolTimeLimit> limit = tool_time_limit(at);
    platform::Result<platform::ProcessOutput> output = platform::run_process(limited(command.process, limit));
    if (!output) {
        fail_case(std::string(message) + ": " + output.error().diagnostic(), at);
    }
    platform::ProcessOutput& finished = output.value();
    if (finished.timed_out) {
        fail_case(std::string(message) + ": " + timed_out_text(command.process, *limit), at);
    }
    return ToolRun{finished.exit_code, std::move(finished.standard_output), std::move(finished.standard_error)};
}

// A run out of time is killed all the same; only its failure is ignored.
void run_ignoring_errors(const ToolCommand& command, const SourcePosition& at = SourcePosition::here()) {
    static_cast<void>(platform::run_process(limited(command.process, tool_time_limit(at))));
}

// ---- Golden files -------------------------------------------------------------------------------

std::string read_golden(const fs::path& path, const SourcePosition& at = SourcePosition::here()) {
    platform::Result<std::string> bytes = platform::read_file(path);
    if (!bytes) {
        fail_case("Failed to read " + display_text(path) + ": " + bytes.error().message(), at);
    }
    return std::move(bytes).value();
}

std::string read_golden_text(const fs::path& path, const SourcePosition& at = SourcePosition::here()) {
    std::string text = read_golden(path, at);
    if (!platform::is_valid_utf8(text)) {
        const auto error = platform::IoError::with_text(platform::ErrorKind::InvalidData,
                                                        "stream did not contain valid UTF-8");
        fail_case("Failed to read " + display_text(path) + ": " + error.message(), at);
    }
    return text;
}

std::string parse_int_diagnostic(ParseIntErrorKind kind) {
    constexpr std::array<std::string_view, 4> names = {"Empty", "InvalidDigit", "PosOverflow", "NegOverflow"};
    return "ParseIntError { kind: " + std::string(names[static_cast<std::size_t>(kind)]) + " }";
}

int exit_code_from_text(std::string_view text, const SourcePosition& at = SourcePosition::here()) {
    const ParsedExitCode parsed = parse_exit_code_text(text);
    if (parsed.error) {
        fail_unexpectedly(parse_int_diagnostic(*parsed.error), at);
    }
    return parsed.value;
}

int expected_exit(std::string_view key) {
    const std::string text = read_golden_text(golden_dir() / (std::string(key) + ".exitcode"));
    return exit_code_from_text(text);
}

std::string expected_stdout(std::string_view key) {
    return read_golden(golden_dir() / (std::string(key) + ".stdout"));
}

// ---- Bringing golden files up to date -----------------------------------------------------------
//
// GOLDEN_UPDATE and GOLDEN_DIFF are read anew before each golden check, and only there: with both
// off, the checks read and report exactly as they would without these helpers; a failing output
// check is the one place that adds a diff when GOLDEN_DIFF is unset.

// Whether the exit-code file would pass the exit check for this code.
bool exit_golden_holds(const fs::path& path, int exit_code) {
    const platform::Result<std::string> text = platform::read_file(path);
    if (!text || !platform::is_valid_utf8(text.value())) {
        return false;
    }
    const ParsedExitCode parsed = parse_exit_code_text(text.value());
    return !parsed.error && parsed.value == exit_code;
}

// In update mode, an exit-code file that would fail the check (missing, unreadable, not a number,
// or another code) takes the tool's code, so that the check that follows passes.
void update_exit_golden(const ToolRun& result, std::string_view key) {
    const GoldenUpdate update = golden_update_from(platform::process_environment());
    if (!update.requested()) {
        return;
    }
    const fs::path path = golden_dir() / (std::string(key) + ".exitcode");
    if (!exit_golden_holds(path, result.exit_code())) {
        update_golden_file(update, path, display_text(path), std::to_string(result.exit_code()) + "\n");
    }
}

// The command line that runs one case again in update mode, with this run's tool override.
std::string accept_command(std::string_view case_name) {
    std::string line;
    if (const std::optional<std::string> override_path = platform::env_var("VELL_BINARY")) {
        line += "VELL_BINARY=" + shell_word(*override_path) + " ";
    }
    const platform::Result<fs::path> program = platform::current_executable_path();
    // The bare name still tells the user what to run should the system not say where this program is.
    const std::string program_text = program ? path_text(program.value()) : "golden_vell";
    return line + "GOLDEN_UPDATE=1 " + shell_word(program_text) + " --exact " + std::string(case_name) +
           " --show-output";
}

// Ahead of the output check of `key`. In update mode, a golden file that would fail the check
// takes the tool's output. Unless GOLDEN_DIFF is off, a check that is about to fail on differing
// bytes is preceded by a diff from the golden file to the output and the command line that
// accepts it.
void prepare_stdout_check(const ToolRun& result, std::string_view key) {
    const platform::EnvLookup environment = platform::process_environment();
    const GoldenUpdate update = golden_update_from(environment);
    const bool diff_requested = golden_diff_from(environment);
    if (!update.requested() && !diff_requested) {
        return;
    }
    const fs::path path = golden_dir() / (std::string(key) + ".stdout");
    const platform::Result<std::string> golden = platform::read_file(path);
    if (golden && golden.value() == result.standard_output) {
        return;
    }
    if (update.requested() && update_golden_file(update, path, display_text(path), result.standard_output)) {
        return;
    }
    if (golden && diff_requested) {
        const std::string accept = accept_command("golden_" + std::string(key));
        print_to_standard_error(unified_diff(golden.value(), result.standard_output, display_text(path), "actual") +
                                "To accept the actual output, run:\n    " + accept + "\n");
    }
}

// ---- Checks shared by the cases -----------------------------------------------------------------

void check_exit(const ToolRun& result, std::string_view key, const SourcePosition& at = SourcePosition::here()) {
    update_exit_golden(result, key);
    check_equal(result.exit_code(), expected_exit(key), "exit code mismatch for " + std::string(key), at);
}

// The marker anywhere in the decoded standard error, letter case included.
void check_stderr_contains(const ToolRun& result, std::string_view marker, std::string_view message,
                           const SourcePosition& at = SourcePosition::here()) {
    const std::string text = result.stderr_text();
    check_true(text.find(marker) != std::string::npos, std::string(message) + text, at);
}

// ---- The cases ----------------------------------------------------------------------------------

// Declares a case function and records the line of its name, which the registry reports. The name
// starts in the column just past "GOLDEN_CASE(" when the macro stands at the start of its line.
#define GOLDEN_CASE(name)                         \
    constexpr std::size_t name##_line = __LINE__; \
    void name()

constexpr std::size_t case_name_column = sizeof("GOLDEN_CASE(");

GOLDEN_CASE(golden_list_empty) {
    const SandboxHome home = SandboxHome::create();
    const ToolRun listed = run(tool_command(home).arg("list"), "failed to run vell.sh list");
    check_exit(listed, "list_empty");
    prepare_stdout_check(listed, "list_empty");
    GOLDEN_CHECK_EQ(listed.standard_output, expected_stdout("list_empty"));
    check_stderr_contains(listed, "No online listeners. Pass --all to include offline.",
                          "list_empty stderr should contain the LIST-05 hint, got: ");
}

GOLDEN_CASE(golden_unknown_cmd) {
    const SandboxHome home = SandboxHome::create();
    const ToolRun refused = run(tool_command(home).arg("foobar"), "failed to run vell.sh foobar");
    check_exit(refused, "unknown_cmd");
    check_stderr_contains(refused, "foobar", "unknown_cmd stderr should mention 'foobar', got: ");
    check_stderr_contains(refused, "Usage:", "unknown_cmd stderr should contain 'Usage:', got: ");
}

GOLDEN_CASE(golden_stop_nonexistent) {
    const SandboxHome home = SandboxHome::create();
    const ToolRun stopped = run(tool_command(home).arg("stop").arg("nosuchid"), "failed to run vell.sh stop nosuchid");
    check_exit(stopped, "stop_nonexistent");
    check_stderr_contains(stopped, "STOPPED:nosuchid",
                          "stop_nonexistent stderr should contain 'STOPPED:nosuchid', got: ");
}

GOLDEN_CASE(golden_cleanup_session_empty) {
    const SandboxHome home = SandboxHome::create();
    const ToolRun cleaned = run(tool_command(home).arg("cleanup-session"), "failed to run vell.sh cleanup-session");
    check_exit(cleaned, "cleanup_session_empty");
}

GOLDEN_CASE(golden_session_resume_empty) {
    const SandboxHome home = SandboxHome::create();
    const ToolRun resumed = run(tool_command(home).arg("session-resume"), "failed to run vell.sh session-resume");
    check_exit(resumed, "session_resume_empty");
}

GOLDEN_CASE(golden_setup) {
    const SandboxHome home = SandboxHome::create();
    const ToolRun set_up = run(tool_command(home).arg("setup").arg("testid"), "failed to run vell.sh setup testid");
    check_exit(set_up, "setup");
    check_stderr_contains(set_up, "READY:testid", "setup stderr should contain 'READY:testid', got: ");
    GOLDEN_CHECK(home.path().join(".tuk/vellery/testid/ready").exists());
}

GOLDEN_CASE(golden_deliver) {
    const SandboxHome home = SandboxHome::create();
    // Only starting and waiting must succeed: the delivery below is what this case judges.
    run(tool_command(home).arg("setup").arg("recvr"), "setup recvr failed");
    const ToolCommand delivery = shell_command(home, echo_into_tool("hello world", "deliver recvr senderid"));
    const ToolRun delivered = run(delivery, "deliver failed");
    check_exit(delivered, "deliver");
    check_stderr_contains(delivered, "SENT:recvr", "deliver stderr should contain 'SENT:recvr', got: ");
    run_ignoring_errors(tool_command(home).arg("stop").arg("recvr"));
}

GOLDEN_CASE(golden_deliver_no_target) {
    const SandboxHome home = SandboxHome::create();
    const ToolCommand delivery = shell_command(home, echo_into_tool("msg", "deliver nosuchid fromid"));
    const ToolRun refused = run(delivery, "deliver_no_target failed");
    check_exit(refused, "deliver_no_target");
    check_stderr_contains(refused, "NO_PERCH:nosuchid",
                          "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: ");
}

GOLDEN_CASE(golden_stop_all) {
    const SandboxHome home = SandboxHome::create();
    const ToolRun stopped = run(tool_command(home).arg("stop").arg("--all"), "failed to run vell.sh stop --all");
    check_exit(stopped, "stop_all");
}

// ---- Registry -----------------------------------------------------------------------------------

TestEntry golden_entry(std::string_view name, std::size_t line, void (*case_function)()) {
    TestEntry entry;
    entry.name = std::string(name);
    entry.test_type = TestType::integration_test;
    entry.source_file = std::string(suite_source_file);
    entry.start_line = line;
    entry.start_col = case_name_column;
    entry.end_line = line;
    entry.end_col = case_name_column + name.size();
    entry.body = [case_function]() -> std::optional<std::string> {
        case_function();
        return std::nullopt;
    };
    return entry;
}

#define GOLDEN_ENTRY(name) golden_entry(#name, name##_line, name)

// In ascending byte order of the names.
const std::array<TestEntry, 9> golden_registry = {
    GOLDEN_ENTRY(golden_cleanup_session_empty),
    GOLDEN_ENTRY(golden_deliver),
    GOLDEN_ENTRY(golden_deliver_no_target),
    GOLDEN_ENTRY(golden_list_empty),
    GOLDEN_ENTRY(golden_session_resume_empty),
    GOLDEN_ENTRY(golden_setup),
    GOLDEN_ENTRY(golden_stop_all),
    GOLDEN_ENTRY(golden_stop_nonexistent),
    GOLDEN_ENTRY(golden_unknown_cmd),
};

}  // namespace
}  // namespace golden

int main(int argc, char** argv) {
    golden::platform::set_current_thread_name("main");
    golden::platform::prepare_standard_streams();
    golden::install_output_capture();
    const std::optional<std::vector<std::string>> arguments = golden::platform::process_arguments(argc, argv);
    if (!arguments) {
        golden::fatal_stop("a process argument is not valid Unicode text");
    }
    const std::vector<golden::TestEntry> entries(golden::golden_registry.begin(), golden::golden_registry.end());
    return golden::run_registered(*arguments, entries);
}
