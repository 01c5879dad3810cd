#include "platform/termination.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/abnormal_end.h"
#include "platform/live_resources.h"
#include "platform/windows_api.windows.h"

namespace golden::platform {

namespace {

std::atomic<bool> console_event_received{false};

// Called on a thread the system starts for the event. Returning FALSE hands the event on to the
// default handling, which ends the process; the tools' job objects close with it.
BOOL WINAPI clean_up_on_console_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        console_event_received.store(true);
        live_resources().clean_up(kLiveResourceCleanUpBound);
        run_abnormal_end_tasks({event == CTRL_C_EVENT       ? "Ctrl-C"
                                : event == CTRL_BREAK_EVENT ? "Ctrl-Break"
                                                            : "closing the console"});
    }
    return FALSE;
}

}  // namespace

Status handle_termination_requests() {
    if (!::SetConsoleCtrlHandler(clean_up_on_console_event, TRUE)) {
        return last_os_error();
    }
    return {};
}

bool termination_requested() { return console_event_received.load(); }

void end_process(int status) {
    if (threads_were_left_running()) {
        end_process_at_once(status);
    }
    live_resources().clean_up(kLiveResourceCleanUpBound);
    // The console event's default handling ends the process once the handler returns.
    if (termination_requested()) {
        LiveResourceRegister::hold_until_process_ends();
    }
    run_abnormal_end_tasks({});
    std::exit(status);
}

void end_process_at_once(int status) {
    live_resources().clean_up(kLiveResourceCleanUpBound);
    if (termination_requested()) {
        LiveResourceRegister::hold_until_process_ends();
    }
    run_abnormal_end_tasks({});
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace golden::platform
