#include "platform/termination.h"

#include <pthread.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <atomic>

#include "platform/abnormal_end.h"
#include "platform/deadline.h"
#include "platform/live_resources.h"
#include "platform/thread.h"

namespace golden::platform {

namespace {

constexpr std::size_t kSignalThreadStackSize = 256 << 10;

// The termination signal being handled, 0 before one arrives.
std::atomic<int> received_signal{0};
// The signals the signal thread waits for, published by `signals_handled`: only once it waits does
// a pending signal mean that one is on its way.
sigset_t handled_signals;
std::atomic<bool> signals_handled{false};

// The catchable signals that come from outside the process (a terminal, kill, a limit or timer,
// or a tool sending them to its parent) and whose default action ends it. Not SIGPIPE: this
// process ignores it and reports the broken pipe as a write error instead. SIGQUIT, SIGXCPU,
// SIGXFSZ, SIGTRAP, SIGSYS and SIGABRT dump core by default; re-raised, they still do. The three
// that the process can raise on itself stay its own: a breakpoint or a refused system call is
// delivered at once even while blocked, and abort() (the end of the termination report) unblocks
// SIGABRT on its thread before it raises it there, where the signal thread never takes it. Not the
// faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL): blocked, one the process causes would bypass a handler
// of its own.
constexpr int kFixedTerminationSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGTRAP, SIGSYS,  SIGABRT,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The job-control stops, which the signal thread takes too: one from the terminal (Ctrl-Z, a read
// or write from the background) stops the run as it would without the suite; one sent with kill
// is taken to come from a tool, which has no business stopping the suite that runs it, and is
// dropped. A user who means to stop the run from elsewhere sends SIGSTOP.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

bool is_stop_signal(int signal) {
    for (const int stop : kStopSignals) {
        if (signal == stop) {
            return true;
        }
    }
    return false;
}

// Every signal that ends the process by default and that the signal thread takes: the fixed ones
// and the real-time ones the C library leaves to programs, whose range is known only at run time.
template <typename Visit>
void for_each_termination_signal(Visit visit) {
    for (const int signal : kFixedTerminationSignals) {
        visit(signal);
    }
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        visit(signal);
    }
#endif
}

// The signals, less any that the process was started with ignored: started under nohup, a
// hang-up must stay ignored, not end the run.
sigset_t termination_signals() {
    sigset_t signals;
    ::sigemptyset(&signals);
    const auto add_unless_ignored = [&signals](int signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            return;
        }
        ::sigaddset(&signals, signal);
    };
    for_each_termination_signal(add_unless_ignored);
    for (const int signal : kStopSignals) {
        add_unless_ignored(signal);
    }
    return signals;
}

bool is_empty(const sigset_t& signals) {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (::sigismember(&signals, signal) == 1) {
            return false;
        }
    }
    return true;
}

// A stop the terminal sent stops the whole process, as its default action would have, and the
// tools with it: each leads a process group of its own, which the terminal's stop never reaches.
// The process stops some time after the kill returns; SIGCONT, blocked on every thread, says that
// it goes on again. The tools go on with it, and the time stopped is not counted against their
// time limits.
void serve_stop(const siginfo_t& stop) {
    if (stop.si_code != SI_KERNEL) {
        return;
    }
    sigset_t go_on;
    ::sigemptyset(&go_on);
    ::sigaddset(&go_on, SIGCONT);
    const timespec at_once{};
    while (::sigtimedwait(&go_on, nullptr, &at_once) == SIGCONT) {
        // one sent before this stop, which says nothing about its end
    }
    stop_began();
    live_resources().forward_signal_to_tool_groups(SIGSTOP);
    ::kill(::getpid(), SIGSTOP);
    while (::sigwaitinfo(&go_on, nullptr) < 0 && errno == EINTR) {
    }
    live_resources().forward_signal_to_tool_groups(SIGCONT);
    stop_ended();
}

// With the default action back and the signal unblocked on this thread, raising it ends the
// process as the signal would have without us, so shells and CI see a signal death.
[[noreturn]] void end_by(int signal) {
    run_abnormal_end_tasks({signal_name(signal)});
    std::fflush(nullptr);
    ::signal(signal, SIG_DFL);
    sigset_t just_this;
    ::sigemptyset(&just_this);
    ::sigaddset(&just_this, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal);
    // Delivered to this thread by now: unreachable.
    std::_Exit(128 + signal);
}

// Runs on a thread of its own, so nothing here is bound by what a signal handler may do.
void wait_for_termination(sigset_t signals) {
    siginfo_t taken{};
    int signal = 0;
    do {
        signal = ::sigwaitinfo(&signals, &taken);
        // Fails only when interrupted, or for a set of signals that is not valid, which this one is.
        if (signal < 0 && errno != EINTR) {
            return;
        }
        if (signal > 0 && is_stop_signal(signal)) {
            serve_stop(taken);
            signal = 0;
        }
    } while (signal <= 0);
    received_signal.store(signal);
    // A tool leads a process group of its own, which never got the terminal's signal; pass it on
    // first, so that the tool may end as it would without the suite in between.
    live_resources().forward_signal_to_tool_groups(signal);
    live_resources().clean_up(kLiveResourceCleanUpBound);
    end_by(signal);
}

// A signal that has arrived ends the process by that signal, never by a status; one still pending
// is left to the signal thread, which ends the process once it has taken it.
void end_by_termination_under_way() {
    if (const int signal = received_signal.load(); signal != 0) {
        end_by(signal);
    }
    if (termination_requested()) {
        LiveResourceRegister::hold_until_process_ends();
    }
}

// A write past the file size limit raises SIGXFSZ on the writing thread alone, where the signal
// thread never takes it and where it would make termination_requested true for good: the thread
// that finds it pending takes it and sends it on to the process, which the signal thread serves.
void pass_on_file_size_signal() {
    sigset_t pending;
    if (::sigismember(&handled_signals, SIGXFSZ) != 1 || ::sigpending(&pending) != 0 ||
        ::sigismember(&pending, SIGXFSZ) != 1) {
        return;
    }
    sigset_t just_this;
    ::sigemptyset(&just_this);
    ::sigaddset(&just_this, SIGXFSZ);
    const timespec at_once{};
    if (::sigtimedwait(&just_this, nullptr, &at_once) == SIGXFSZ) {
        ::kill(::getpid(), SIGXFSZ);
    }
}

}  // namespace

Status handle_termination_requests() {
    const sigset_t signals = termination_signals();
    if (is_empty(signals)) {
        return {};
    }
    // SIGCONT too, for the signal thread to learn when a stop has ended (serve_stop); a process
    // goes on at SIGCONT whether it is blocked or not.
    sigset_t blocked = signals;
    ::sigaddset(&blocked, SIGCONT);
    if (int failed = ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr); failed != 0) {
        return IoError::from_os(failed);
    }
    Result<Thread> waiter =
        spawn_thread("signals", kSignalThreadStackSize, [signals] { wait_for_termination(signals); });
    if (!waiter) {
        return waiter.error();
    }
    waiter.value().detach();
    handled_signals = signals;
    signals_handled.store(true);
    return {};
}

bool termination_requested() {
    if (received_signal.load() != 0) {
        return true;
    }
    if (!signals_handled.load()) {
        return false;
    }
    pass_on_file_size_signal();
    // The handled signals are blocked on every thread, so one that was sent stays pending until the
    // signal thread takes it.
    sigset_t pending;
    if (::sigpending(&pending) != 0) {
        return false;
    }
    bool requested = false;
    for_each_termination_signal([&](int signal) {
        requested = requested || (::sigismember(&handled_signals, signal) == 1 && ::sigismember(&pending, signal) == 1);
    });
    return requested;
}

void end_process(int status) {
    if (threads_were_left_running()) {
        end_process_at_once(status);
    }
    live_resources().clean_up(kLiveResourceCleanUpBound);
    end_by_termination_under_way();
    run_abnormal_end_tasks({});
    std::exit(status);
}

void end_process_at_once(int status) {
    live_resources().clean_up(kLiveResourceCleanUpBound);
    end_by_termination_under_way();
    run_abnormal_end_tasks({});
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace golden::platform
