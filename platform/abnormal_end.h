// Work left for the end of a process that ends before its run does: by a termination request (a
// signal on POSIX, a console event on Windows), or through end_process while work is still
// registered, after the run itself ended early (an output error, a fatal error). The termination
// path runs the registered tasks once its clean-up is done (tools killed, homes removed), on the
// thread that ends the process, never in a signal handler: a task may take locks and write files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace golden::platform {

struct AbnormalEnd {
    // What ended the process from outside, as its user knows it ("SIGTERM", "Ctrl-C"); empty when
    // the run ended early of itself.
    std::string request;
};

using AbnormalEndTask = std::function<void(const AbnormalEnd&)>;

// Registers a task to run at an abnormal end; returns the ticket that withdraws it. The task may
// run on any thread, at the same time as the code that registered it, so it guards what it
// shares with that code itself.
std::uint64_t add_abnormal_end_task(AbnormalEndTask task);

// A task that has not started stays unrun; one already running goes on (it holds what it needs).
void withdraw_abnormal_end_task(std::uint64_t ticket);

// For the termination path: runs every registered task once, in the order they were added, on
// the calling thread, and withdraws them. A second caller waits for the first to be done, then
// finds nothing left to run, so the process never ends in the middle of a task.
void run_abnormal_end_tasks(const AbnormalEnd& end);

// The name of a signal as people write it ("SIGTERM"); "signal {number}" for one without a name here.
std::string signal_name(int signal);

}  // namespace golden::platform
