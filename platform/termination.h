// A request from outside to end the process while cases run: on POSIX a catchable signal from
// outside whose default action ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
// SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGTRAP, SIGSYS, SIGABRT, SIGIO, SIGPWR,
// SIGSTKFLT and the real-time signals, where the system has them; not SIGPIPE, which the process
// ignores to see broken pipes as write errors); Ctrl-C, Ctrl-Break, closing the console and the
// system shutting down on Windows (not a logoff, which a process that outlives it hears of for
// any user's session). On POSIX a job-control stop (SIGTSTP, SIGTTIN, SIGTTOU) stops the run, its
// tools included, only when the terminal sends it: one sent with kill, as a tool can, is dropped.
// The time the run stands still is not counted against the tools' time limits (platform/deadline.h).
#pragma once

#include "platform/result.h"

namespace golden::platform {

// Call from main before any other thread starts. On POSIX those signals, less any that the
// process was started with ignored (a hang-up under nohup), are blocked (threads started later
// inherit that) and a thread of its own waits for them: it passes the signal on to
// the tools' own process groups, cleans up the live resources, runs the abnormal-end tasks
// (platform/abnormal_end.h), and ends the process by the same signal. On Windows a console control
// handler cleans up the live resources and runs those tasks, within the time the system gives it,
// then ends the process with STATUS_CONTROL_C_EXIT, as the default handling does on Windows
// itself; tools end with their job objects however the process ends.
Status handle_termination_requests();

// True once a request to end the process has been made: on POSIX as soon as one of those signals
// is pending, before the thread that handles it has woken; on Windows once the console
// handler has been called. A run that sees it reports nothing more: it holds its thread
// (LiveResourceRegister::hold_until_process_ends) until the termination ends the process.
bool termination_requested();

// Cleans up the live resources (after a clean-up already under way has finished), then ends the
// process: by the termination request, if one was made, so that the process ends as the request
// said; else with `status`, through std::exit. Either way the abnormal-end tasks still registered
// run first (platform/abnormal_end.h), after the clean-up.
[[noreturn]] void end_process(int status);
// The same for a process whose other threads may still be running and writing: std::_Exit, with
// C streams flushed but without exit handlers or static destructors.
[[noreturn]] void end_process_at_once(int status);

// Said by a run that stops early (fail-fast, an output error) while threads of its cases still run:
// from then on end_process ends the process as end_process_at_once does, because exit handlers and
// static destructors would pull the ground from under those threads (a case that throws after the
// exception tables are gone aborts the process).
void note_threads_left_running();
bool threads_were_left_running();

}  // namespace golden::platform
