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

// Kills every process of this user, other than this one, whose environment holds a variable naming
// `folder` or a path inside it, or whose working directory lies there; then looks again, for what
// they started meanwhile, a few times at most. Each is gone when this returns, or was given up on
// after a short wait. On Linux through /proc; on Windows none are found: a tool there runs in a job
// object that holds everything it starts, and no process can leave it.
std::vector<FoundProcess> kill_processes_in(const std::filesystem::path& folder);

}  // namespace golden::platform
