// The register of what cases leave behind while they run: sandbox homes and running tools. When
// the run ends before its cases do, clean_up ends the tools and removes the homes, and from then
// on the register is closed, so that case threads which keep going cannot leave anything new
// behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace golden::platform {

// A running tool as the OS knows it: on POSIX the child's process id, and whether it leads a
// process group of its own; on Windows the handle of the job object that holds it.
struct LiveTool {
    std::intptr_t id = 0;
    bool own_group = false;

    bool operator==(const LiveTool&) const = default;
};

class LiveResourceRegister {
public:
    LiveResourceRegister();

    // Each runs its maker under the register's lock and registers what it made, so that nothing is
    // made once the clean-up has begun. Once it has, the calling thread is held until the process
    // ends: a case that keeps going gets no home or tool, and no result that a report could show.
    // `make` returns true when it made the home.
    void make_home(const std::filesystem::path& home, const std::function<bool()>& make);
    // `start` returns the tool it started, or nothing when none started.
    void start_tool(const std::function<std::optional<LiveTool>()>& start);
    void remove_home(const std::filesystem::path& home);
    // On POSIX, call this after the child has ended but before it is reaped: the clean-up signals
    // registered tools under the same lock, so it never reaches a process id already reused.
    // False once the clean-up has begun: the tool was probably killed by it, and the caller, after
    // reaping, holds itself with hold_until_process_ends.
    [[nodiscard]] bool remove_tool(LiveTool tool);

    // For a thread whose case can no longer report: waits for the process to end.
    [[noreturn]] static void hold_until_process_ends();

    // Passes `signal` on to the registered tools that lead process groups of their own, which a
    // terminal's signals do not reach (POSIX; nothing to do on Windows).
    void forward_signal_to_tool_groups(int signal);

    // Closes the register, ends every registered tool, gives their owners a moment to see them
    // end, then removes the registered homes; returns within about `bound` even when a removal is
    // stuck (it goes on in the background). A later call waits for one under way, then finds
    // nothing left to do. In a forked copy of the process (a death test's child) it does nothing:
    // what is registered belongs to the parent.
    void clean_up(std::chrono::milliseconds bound);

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
