// The register of what cases leave behind while they run: sandbox homes, temporary files and
// running tools. When the run ends before its cases do, clean_up ends the tools and removes the
// paths, and from then on the register is closed, so that case threads which keep going cannot
// leave anything new behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace golden::platform {

// A running tool as the OS knows it: on POSIX the child's process id, which is also the id of the
// process group the child leads; on Windows the handle of the job object that holds it.
struct LiveTool {
    std::intptr_t id = 0;

    bool operator==(const LiveTool&) const = default;
};

// Nothing is made or started under the register's lock: a slow file system or spawn never holds
// up a clean-up. Instead each maker is counted while it runs, and the clean-up waits for the
// makers under way before it removes anything, so that nothing they make is left. Once the
// clean-up has begun, a thread that comes to make something is held until the process ends: a
// case that keeps going gets no home or tool, and no result that a report could show.
class LiveResourceRegister {
public:
    LiveResourceRegister();

    // Registers `path` before `create` makes it, so that a clean-up that begins while `create`
    // runs removes what it makes; `create` returns true when it made the path, else the path is
    // taken off again. The clean-up removes a directory with all it holds, or a file.
    void create_path(const std::filesystem::path& path, const std::function<bool()>& create);
    // Runs `create`, which makes something inside a path already registered, as a maker under
    // way: the clean-up removes the path after `create` is done, never while it runs.
    void create_inside(const std::function<void()>& create);
    // Call once the path is gone or no longer needs the clean-up (a temporary file renamed).
    void remove_path(const std::filesystem::path& path);

    // `start` returns the tool it started, or nothing when none started. A tool that started
    // while the clean-up began is killed at once, and the calling thread held.
    void start_tool(const std::function<std::optional<LiveTool>()>& start);
    // On POSIX, call this after the child has ended but before it is reaped: the clean-up signals
    // registered tools under the register's lock, so it never reaches a process id already reused.
    // False once the clean-up has begun: the tool was probably killed by it, and the caller, after
    // reaping, holds itself with hold_until_process_ends.
    [[nodiscard]] bool remove_tool(LiveTool tool);

    // For a thread whose case can no longer report: waits for the process to end.
    [[noreturn]] static void hold_until_process_ends();

    // Passes `signal` on to the registered tools' process groups, which a terminal's signals do
    // not reach (POSIX; nothing to do on Windows).
    void forward_signal_to_tool_groups(int signal);

    // Closes the register, ends every registered tool, gives their owners a moment to see them
    // end, waits for the makers under way, then removes the registered paths. It returns within
    // about `bound` plus the wait for makers under way (a file-system call cannot be cut short,
    // and what it makes must be removed after it), itself at most kMakerPatience; a removal
    // still stuck goes on in the background. A later call waits for one under way, then finds
    // nothing left to do. In a forked copy of the process (a death test's child) it does nothing:
    // what is registered belongs to the parent.
    void clean_up(std::chrono::milliseconds bound);

    // How long a clean-up waits for makers under way: far longer than any call on a working file
    // system takes, short enough that a hung one still lets the process end.
    static constexpr std::chrono::milliseconds kMakerPatience{10000};

private:
    struct State;
    // Shared with the removal that may outlive a clean-up.
    std::shared_ptr<State> state_;
};

// The process's own register, never destroyed: threads that outlive main may still use it.
LiveResourceRegister& live_resources();

// How long the process gives its clean-up when it ends before its cases do.
inline constexpr std::chrono::milliseconds kLiveResourceCleanUpBound{2000};

// The OS's id of this process (implemented once per platform).
std::int64_t current_process_id();

}  // namespace golden::platform
