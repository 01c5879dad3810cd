// run_process's POSIX part: posix_spawn, poll and waitid. What only Linux offers comes from
// process.linux.cpp through process.posix.internal.h.
#include "platform/process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/capture_growth.h"
#include "platform/deadline.h"
#include "platform/descriptor.posix.h"
#include "platform/live_resources.h"
#include "platform/process.internal.h"
#include "platform/process.posix.internal.h"

extern char** environ;

namespace golden::platform {

namespace {

using posix::close_descriptor;

constexpr std::size_t kReadChunk = 64 << 10;
// From this size on, a stream's buffer asks for huge pages: first-touch page faults, not
// copying, dominate the cost of collecting tens of megabytes.
constexpr std::size_t kHugePageThreshold = 4 << 20;
// After a run out of time is killed, how long its pipes are still drained: they reach end of file
// as soon as every holder is dead, unless a process that left the group holds one.
constexpr std::chrono::milliseconds kDrainAfterKill{1000};

// Owns a descriptor until it is closed or handed on.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int value) : value_(value) {}
    Descriptor(Descriptor&& other) noexcept : value_(std::exchange(other.value_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            close();
            value_ = std::exchange(other.value_, -1);
        }
        return *this;
    }
    ~Descriptor() { close(); }

    int get() const { return value_; }
    bool is_open() const { return value_ >= 0; }
    void close() { close_descriptor(std::exchange(value_, -1)); }

private:
    int value_ = -1;
};

struct Pipe {
    Descriptor read_end;
    Descriptor write_end;
};

Result<Pipe> make_pipe() {
    int ends[2];
    if (!make_close_on_exec_pipe(ends)) {
        return last_os_error();
    }
    return Pipe{Descriptor(ends[0]), Descriptor(ends[1])};
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// posix_spawn's attribute and file-action objects, destroyed on every way out.
class SpawnSetup {
public:
    SpawnSetup() {
        attributes_ready_ = ::posix_spawnattr_init(&attributes_) == 0;
        actions_ready_ = ::posix_spawn_file_actions_init(&actions_) == 0;
    }
    ~SpawnSetup() {
        if (attributes_ready_) {
            ::posix_spawnattr_destroy(&attributes_);
        }
        if (actions_ready_) {
            ::posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child starts with no blocked signals and with SIGPIPE at its default action, whatever
    // this process did to its own (it ignores SIGPIPE to get write errors instead). It leads a new
    // process group, so that it can be killed with all it starts.
    int configure(int input, int output, int error) {
        if (!attributes_ready_ || !actions_ready_) {
            return ENOMEM;
        }
        sigset_t none;
        sigset_t reset;
        ::sigemptyset(&none);
        ::sigemptyset(&reset);
        ::sigaddset(&reset, SIGPIPE);
        int result = ::posix_spawnattr_setsigmask(&attributes_, &none);
        if (result == 0) {
            result = ::posix_spawnattr_setsigdefault(&attributes_, &reset);
        }
        if (result == 0) {
            result = ::posix_spawnattr_setpgroup(&attributes_, 0);
        }
        if (result == 0) {
            result = ::posix_spawnattr_setflags(&attributes_,
                                                POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        }
        if (result == 0) {
            result = ::posix_spawn_file_actions_adddup2(&actions_, input, STDIN_FILENO);
        }
        if (result == 0) {
            result = ::posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO);
        }
        if (result == 0) {
            result = ::posix_spawn_file_actions_adddup2(&actions_, error, STDERR_FILENO);
        }
        // The child gets its three pipe ends and nothing else: a descriptor this process inherited
        // without close-on-exec would otherwise reach the tool, and could keep a pipe or file open.
        if (result == 0) {
            result = close_descriptors_above_standard_error(actions_);
        }
        return result;
    }

    const posix_spawnattr_t* attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
    bool attributes_ready_ = false;
    bool actions_ready_ = false;
};

// One output pipe being drained; `failed` drops what was read after a read error.
struct OutputStream {
    Descriptor pipe;
    std::string bytes;
    bool failed = false;
};

// How many more bytes the run's two streams may take together; without a limit, any number.
struct OutputBudget {
    std::size_t left = SIZE_MAX;
    bool exceeded = false;
};

// Makes room to append `count` bytes, the string coming to hold at most `ceiling`; a large output
// is grown once to its ceiling (capture_growth.h), so that it is not copied again as it grows. A
// large new buffer is advised before anything is copied into it, so that even its first touch
// uses huge pages.
void make_room(std::string& bytes, std::size_t count, std::size_t ceiling) {
    const std::size_t capacity = captured_capacity(bytes.size(), bytes.capacity(), count, ceiling);
    if (capacity == bytes.capacity()) {
        return;
    }
    if (capacity < kHugePageThreshold) {
        bytes.reserve(capacity);
        return;
    }
    std::string grown;
    grown.reserve(capacity);
    advise_huge_pages(grown.data(), grown.capacity());
    grown.append(bytes);
    bytes.swap(grown);
}

// Reads what is available into `buffer`, then appends as much of it as the budget allows; closes
// the pipe at end of file or on a read error.
void read_available(OutputStream& stream, char* buffer, std::size_t size, OutputBudget& budget) {
    ssize_t count = ::read(stream.pipe.get(), buffer, size);
    if (count > 0) {
        const std::size_t kept = std::min(static_cast<std::size_t>(count), budget.left);
        budget.exceeded = kept < static_cast<std::size_t>(count);
        budget.left -= kept;
        make_room(stream.bytes, kept, stream_ceiling(stream.bytes.size() + kept, budget.left));
        stream.bytes.append(buffer, kept);
        return;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count < 0) {
        stream.failed = true;
    }
    stream.pipe.close();
}

// poll's time-out: what is left until the deadline, or none (-1) without one.
int poll_timeout(std::optional<Deadline> deadline) {
    return deadline ? static_cast<int>(milliseconds_left(*deadline, INT_MAX)) : -1;
}

enum class Drained { to_end, deadline_passed, over_limit };

// Drains both pipes on the calling thread, so a child that fills one pipe is never left blocked
// on it while the other is being read. Stops when the deadline passes or the budget is spent,
// leaving the pipes that are still open as they are.
Drained drain(OutputStream& output, OutputStream& error, std::optional<Deadline> deadline, OutputBudget& budget) {
    std::array<OutputStream*, 2> streams{&output, &error};
    // On the heap: the calling thread's stack may be small. Below the allocator's mapping
    // threshold, so it comes from memory already in use instead of fresh pages. Reading here and
    // copying into the stream's buffer is faster than reading straight into the buffer: the fresh
    // pages of the buffer are then first touched by this process, not inside the read.
    auto buffer = std::make_unique_for_overwrite<char[]>(kReadChunk);
    while (output.pipe.is_open() || error.pipe.is_open()) {
        std::array<pollfd, 2> waits{};
        nfds_t count = 0;
        std::array<OutputStream*, 2> polled{};
        for (OutputStream* stream : streams) {
            if (!stream->pipe.is_open()) {
                continue;
            }
            waits[count] = pollfd{stream->pipe.get(), POLLIN, 0};
            polled[count++] = stream;
        }
        int ready = ::poll(waits.data(), count, poll_timeout(deadline));
        if (ready == 0 && deadline && has_passed(*deadline)) {
            return Drained::deadline_passed;
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            for (nfds_t i = 0; i < count; ++i) {
                polled[i]->failed = true;
                polled[i]->pipe.close();
            }
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (waits[i].revents != 0) {
                read_available(*polled[i], buffer.get(), kReadChunk, budget);
            }
            if (budget.exceeded) {
                return Drained::over_limit;
            }
        }
    }
    return Drained::to_end;
}

// What a stream yields: nothing once a read on it failed.
std::string collected(OutputStream& stream) {
    if (stream.failed) {
        return {};
    }
    return std::move(stream.bytes);
}

// Waits until the child has ended, without reaping it; false when the deadline passed first. A
// failing poll leaves the wait to waitpid.
bool ended_by(const Descriptor& process, Deadline deadline) {
    pollfd wait{process.get(), POLLIN, 0};
    while (true) {
        int ready = ::poll(&wait, 1, poll_timeout(deadline));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 && has_passed(deadline)) {
            return false;
        }
        if (ready < 0 && errno != EINTR) {
            return true;
        }
    }
}

// The child's group, and the child itself in case it moved to another group. It is not reaped
// yet, so neither id can have been reused.
void kill_run(pid_t child) {
    ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL);
}

// Kills the run and closes its pipes: whatever it still writes is not wanted.
void end_over_limit(pid_t child, OutputStream& output, OutputStream& error) {
    kill_run(child);
    output.pipe.close();
    error.pipe.close();
}

// Drains the pipes and waits for the child to end, both by the deadline; once it passes, kills
// the child's group and collects what is still in the pipes. True when the run ended in time.
bool run_until(pid_t child, const Descriptor& process, Deadline deadline, OutputStream& output, OutputStream& error,
               OutputBudget& budget) {
    const Drained drained = drain(output, error, deadline, budget);
    if (drained == Drained::over_limit) {
        end_over_limit(child, output, error);
        return true;
    }
    if (drained == Drained::to_end && ended_by(process, deadline)) {
        return true;
    }
    kill_run(child);
    drain(output, error, deadline_after(kDrainAfterKill), budget);
    output.pipe.close();
    error.pipe.close();
    return false;
}

}  // namespace

struct Child {
    pid_t id = 0;
    OutputStream output;
    OutputStream error;
};

void ChildDeleter::operator()(Child* child) const { delete child; }

NativeString native_text(std::string_view utf8) { return NativeString(utf8); }

std::vector<NativeString> inherited_environment() {
    std::vector<NativeString> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

bool sets_variable(const NativeString& entry, const NativeString& name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}

Result<OwnedChild> start_child(const ProcessCommand& command, std::vector<NativeString> environment) {
    std::vector<std::string> argument_texts{command.program};
    argument_texts.insert(argument_texts.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> arguments = pointers_to(argument_texts);
    std::vector<char*> environment_pointers = pointers_to(environment);

    Result<Pipe> input = make_pipe();
    if (!input) {
        return input.error();
    }
    Result<Pipe> output = make_pipe();
    if (!output) {
        return output.error();
    }
    Result<Pipe> error = make_pipe();
    if (!error) {
        return error.error();
    }
    enlarge_pipe(output.value().read_end.get());
    enlarge_pipe(error.value().read_end.get());

    adopt_orphans_of_children();
    SpawnSetup setup;
    if (int result = setup.configure(input.value().read_end.get(), output.value().write_end.get(),
                                     error.value().write_end.get());
        result != 0) {
        return IoError::from_os(result);
    }

    // Started through the register: once the run is ending, no case that keeps going starts a tool
    // the clean-up would miss. The C library reports a failed exec (missing program, no
    // permission, bad format) as the result of the spawn call itself, so a program that cannot
    // start never looks like an exit code.
    bool search_path = command.program.find('/') == std::string::npos;
    pid_t child = 0;
    int spawned = 0;
    live_resources().start_tool([&]() -> std::optional<LiveTool> {
        spawned = search_path ? ::posix_spawnp(&child, arguments[0], setup.actions(), setup.attributes(),
                                               arguments.data(), environment_pointers.data())
                              : ::posix_spawn(&child, arguments[0], setup.actions(), setup.attributes(),
                                              arguments.data(), environment_pointers.data());
        if (spawned != 0) {
            return std::nullopt;
        }
        return LiveTool{child};
    });
    if (spawned != 0) {
        return IoError::from_os(spawned);
    }

    // Only the child may hold these ends now: end of file on the outputs comes when it (and
    // whatever it starts) closes them, and the child reads end of file on its input at once.
    input.value().read_end.close();
    input.value().write_end.close();
    output.value().write_end.close();
    error.value().write_end.close();
    return OwnedChild(new Child{child, OutputStream{std::move(output.value().read_end), {}, false},
                                OutputStream{std::move(error.value().read_end), {}, false}});
}

int highest_signal_number() {
#ifdef SIGRTMAX
    return SIGRTMAX;
#else
    return NSIG - 1;
#endif
}

LiveTool live_tool(const Child& child) { return LiveTool{child.id}; }

Result<CollectedOutput> collect_output(Child& child, std::optional<Deadline> deadline,
                                       std::optional<std::size_t> output_limit) {
    OutputBudget budget;
    if (output_limit) {
        budget.left = *output_limit;
    }
    bool in_time = true;
    if (deadline) {
        // A descriptor for the child lets its end be waited for with a time-out.
        Descriptor process(open_process_descriptor(child.id));
        if (!process.is_open()) {
            IoError failure = last_os_error();
            kill_run(child.id);
            return failure;
        }
        in_time = run_until(child.id, process, *deadline, child.output, child.error, budget);
    } else if (drain(child.output, child.error, std::nullopt, budget) == Drained::over_limit) {
        end_over_limit(child.id, child.output, child.error);
    }
    return CollectedOutput{collected(child.output), collected(child.error), in_time, budget.exceeded};
}

Status wait_for_end(Child& child) {
    siginfo_t ended{};
    while (::waitid(P_PID, static_cast<id_t>(child.id), &ended, WEXITED | WNOWAIT) < 0) {
        if (errno != EINTR) {
            return last_os_error();
        }
    }
    return {};
}

Result<ChildEnd> reap(Child& child) {
    int status = 0;
    while (::waitpid(child.id, &status, 0) < 0) {
        if (errno != EINTR) {
            return last_os_error();
        }
    }
    if (WIFSIGNALED(status)) {
        return ChildEnd{-1, true, signal_crash(WTERMSIG(status))};
    }
    return ChildEnd{WIFEXITED(status) ? WEXITSTATUS(status) : -1, false};
}

}  // namespace golden::platform
