#include "platform/abnormal_end.h"

#include <csignal>
#include <map>
#include <mutex>
#include <utility>

namespace golden::platform {

namespace {

struct AbnormalEndTasks {
    // Held by a whole run of the tasks: a second run waits for the first.
    std::mutex running;
    // Held only to add, withdraw or take tasks, never while one runs, so that code withdrawing its
    // task never waits behind a task that waits for that code's lock.
    std::mutex lock;
    std::uint64_t next_ticket = 0;
    std::map<std::uint64_t, AbnormalEndTask> tasks;
};

// Never destroyed: a signal may end the process while static objects are being destroyed.
AbnormalEndTasks& registered() {
    static auto* const kTasks = new AbnormalEndTasks();
    return *kTasks;
}

struct NamedSignal {
    int number;
    const char* name;
};

// The signals that end a process by default, where the system has them.
constexpr NamedSignal kNamedSignals[] = {
    {SIGINT, "SIGINT"},       {SIGTERM, "SIGTERM"}, {SIGABRT, "SIGABRT"}, {SIGSEGV, "SIGSEGV"},
    {SIGILL, "SIGILL"},       {SIGFPE, "SIGFPE"},
#ifdef SIGHUP
    {SIGHUP, "SIGHUP"},       {SIGQUIT, "SIGQUIT"}, {SIGKILL, "SIGKILL"}, {SIGPIPE, "SIGPIPE"},
    {SIGALRM, "SIGALRM"},     {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGVTALRM, "SIGVTALRM"},
    {SIGPROF, "SIGPROF"},     {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGBUS, "SIGBUS"},
    {SIGTRAP, "SIGTRAP"},     {SIGSYS, "SIGSYS"},
#endif
#ifdef SIGIO
    {SIGIO, "SIGIO"},
#endif
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
};

}  // namespace

std::uint64_t add_abnormal_end_task(AbnormalEndTask task) {
    AbnormalEndTasks& tasks = registered();
    std::lock_guard guard(tasks.lock);
    const std::uint64_t ticket = tasks.next_ticket++;
    tasks.tasks.emplace(ticket, std::move(task));
    return ticket;
}

void withdraw_abnormal_end_task(std::uint64_t ticket) {
    AbnormalEndTasks& tasks = registered();
    std::lock_guard guard(tasks.lock);
    tasks.tasks.erase(ticket);
}

void run_abnormal_end_tasks(const AbnormalEnd& end) {
    AbnormalEndTasks& tasks = registered();
    std::lock_guard whole_run(tasks.running);
    std::map<std::uint64_t, AbnormalEndTask> taken;
    {
        std::lock_guard guard(tasks.lock);
        taken.swap(tasks.tasks);
    }
    for (auto& [ticket, task] : taken) {
        task(end);
    }
}

std::string signal_name(int signal) {
    for (const NamedSignal& named : kNamedSignals) {
        if (named.number == signal) {
            return named.name;
        }
    }
#ifdef SIGRTMIN
    // Numbered from the first one the C library leaves to programs, as debuggers and shells do.
    if (signal >= SIGRTMIN && signal <= SIGRTMAX) {
        return signal == SIGRTMIN ? std::string("SIGRTMIN") : "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
    }
#endif
    return "signal " + std::to_string(signal);
}

}  // namespace golden::platform
