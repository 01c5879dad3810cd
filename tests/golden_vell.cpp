// The golden suite for vell: nine end-to-end cases, each running one subcommand of the tool in a
// throw-away home and comparing what comes back with the golden files of the tool's project.
//
// A case is added here, with GOLDEN_CASE, and its golden files under tests/golden/vell (README.md,
// "Adding a case"). Positions in failure reports are the call sites in this file; keep each check
// on one line. The checks on a run are the harness's (tests/suite_checks.h), so that a failing
// case's hint can show every mismatch of the run at once.

#include <optional>
#include <string>
#include <vector>

#include "entry/run_registered.h"
#include "platform/env.h"
#include "platform/process_arguments.h"
#include "platform/standard_streams.h"
#include "platform/termination.h"
#include "platform/thread.h"
#include "runner/capture.h"
#include "runner/case_registry.h"
#include "runner/failure_report.h"
#include "runner/termination_report.h"
#include "harness/case_runs.h"
#include "harness/golden_orphans.h"
#include "harness/kept_homes.h"
#include "harness/run_properties.h"
#include "harness/sandbox_home.h"
#include "harness/suite_checks.h"
#include "harness/tool_run.h"

namespace golden {
namespace {

GOLDEN_CASE(golden_list_empty) {
    const SandboxHome home = SandboxHome::create();
    const ToolRun listed = run(tool_command(home).arg("list"), "failed to run vell.sh list");
    check_exit(listed, "list_empty");
    check_stdout(listed, "list_empty");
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
    GOLDEN_CHECK_AFTER(set_up, home.path().join(".tuk/vellery/testid/ready").exists());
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

}  // namespace
}  // namespace golden

int main(int argc, char** argv) {
    golden::platform::set_current_thread_name("main");
    if (const golden::platform::Status handled = golden::platform::handle_termination_requests(); !handled) {
        golden::fatal_stop("failed to spawn thread to handle signals: " + handled.error().message());
    }
    golden::platform::prepare_standard_streams();
    golden::install_output_capture();
    golden::install_termination_report();
    const std::optional<std::vector<std::string>> arguments = golden::platform::process_arguments(argc, argv);
    if (!arguments) {
        golden::fatal_stop("a process argument is not valid Unicode text");
    }
    const int status = golden::run_registered(
        *arguments, golden::with_run_records(golden::registered_cases()),
        {.properties = golden::tested_run_properties(golden::platform::process_environment_bytes()),
         .after_every_entry_passed = golden::orphaned_golden_files_warning,
         .after_run = golden::kept_homes_notice});
    // A run that ended before its cases (fail-fast, an output error) leaves their tools and homes
    // in the register; after a complete run it is empty. Abandoned cases may go on once their
    // tools are killed: the streams stay locked to the end, so nothing of theirs follows the report.
    const auto last_words = golden::lock_standard_streams();
    golden::platform::end_process(status);
}
