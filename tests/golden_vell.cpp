// The golden suite for vell: nine end-to-end cases, each running one subcommand of the tool in a
// throw-away home and comparing what comes back with the golden files of the tool's project.
//
// A case is added here, with GOLDEN_CASE, and its golden files under tests/golden/vell (README.md,
// "Adding a case"). Positions in failure reports are the call sites in this file; keep each check
// on one line. The checks on a run are the harness's (harness/suite_checks.h), so that a failing
// case's hint can show every mismatch of the run at once.

#include <optional>
#include <string>
#include <vector>

#include "harness/golden_case.h"
#include "harness/suite_main.h"
#include "platform/process_arguments.h"
#include "runner/failure_report.h"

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
    golden::prepare_golden_suite();
    const std::optional<std::vector<std::string>> arguments = golden::platform::process_arguments(argc, argv);
    if (!arguments) {
        golden::fatal_stop("a process argument is not valid Unicode text");
    }
    golden::run_golden_suite(*arguments);
}
