// The processes a folder's tool runs left running: found by the folder they were given, whatever
// process group or session they moved to since, and killed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace golden::platform {

struct FoundProcess {
    std::int64_t id = 0;
    std::vector<std::string> command_line;  // the program and its arguments, as bytes
};

// On Linux (home_processes.linux.cpp): kills every process this one started, or that those
// started in turn, whose environment holds a variable naming `folder` or a path inside it, or
// whose working directory lies there; then looks again, for what they started meanwhile, a few
// times at most. A process that detached from the tool that started it is still among them (this
// process adopts the orphans of what it starts, process.posix.internal.h); a process from
// elsewhere, such as a user's shell that entered the folder, is left alone. Only on a kernel that
// keeps no lists of children are all of this user's processes looked at instead. On Windows
// (process.windows.cpp): kills what is left in the job objects of the runs whose census folder
// (ProcessCommand) is `folder`: a job takes in everything its tool starts, and nothing can break
// away from it, so no process started from the runs is missed; only the program of each is known
// there, not its arguments. Each is gone when this returns, or was given up on after a short wait.
std::vector<FoundProcess> kill_processes_in(const std::filesystem::path& folder);

}  // namespace golden::platform
