#include "platform/termination.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/abnormal_end.h"
#include "platform/live_resources.h"
#include "platform/windows_api.windows.h"

namespace golden::platform {

namespace {

using std::chrono::milliseconds;

std::atomic<bool> console_event_received{false};

// What a console event asks of the run, and how long the system lets the handler run before it
// ends the process itself: no limit for Ctrl-C and Ctrl-Break, a few seconds for the others.
struct ConsoleRequest {
    const char* name;
    std::optional<milliseconds> system_limit;
};

constexpr milliseconds kCloseLimit{5000};
constexpr milliseconds kShutdownLimit{20000};
// Kept back from the system's limit to flush the output and end the process under load.
constexpr milliseconds kEndingMargin{1000};

std::optional<ConsoleRequest> request_of(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return ConsoleRequest{"Ctrl-C", std::nullopt};
        case CTRL_BREAK_EVENT:
            return ConsoleRequest{"Ctrl-Break", std::nullopt};
        case CTRL_CLOSE_EVENT:
            return ConsoleRequest{"closing the console", kCloseLimit};
        case CTRL_SHUTDOWN_EVENT:
            return ConsoleRequest{"the system shutting down", kShutdownLimit};
        default:
            return std::nullopt;
    }
}

DWORD WINAPI clean_up_for(void* request) {
    live_resources().clean_up(kLiveResourceCleanUpBound);
    run_abnormal_end_tasks({static_cast<const ConsoleRequest*>(request)->name});
    return 0;
}

// The clean-up on a thread of its own when the system limits the handler's time, so that a
// clean-up held up by a hung file system still lets the process end with its own status first.
// `request` lives until the process ends: the handler that owns it never returns.
void clean_up_within(ConsoleRequest& request) {
    HANDLE clean_up = request.system_limit ? ::CreateThread(nullptr, 0, clean_up_for, &request, 0, nullptr) : nullptr;
    if (clean_up == nullptr) {
        clean_up_for(&request);
        return;
    }
    ::WaitForSingleObject(clean_up, static_cast<DWORD>((*request.system_limit - kEndingMargin).count()));
    ::CloseHandle(clean_up);
}

// Called on a thread the system starts for the event. The process ends here, as the default
// handling would end it, but with STATUS_CONTROL_C_EXIT of its own: the default handling of
// Wine's ends it with 0, which a script would take for a run that passed. TerminateProcess, not
// ExitProcess: the other threads may hold locks that exit handlers would wait for.
BOOL WINAPI clean_up_on_console_event(DWORD event) {
    // Sent only to processes that outlive the user's session, such as those of a service (a CI
    // agent), and for any user's logoff: no reason to end the run. A process of the session
    // that ends never sees it: the system ends it with the session.
    if (event == CTRL_LOGOFF_EVENT) {
        return TRUE;
    }
    std::optional<ConsoleRequest> request = request_of(event);
    if (!request) {
        return FALSE;
    }
    console_event_received.store(true);
    clean_up_within(*request);
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return TRUE;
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
    // The console handler ends the process once its clean-up is done.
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
