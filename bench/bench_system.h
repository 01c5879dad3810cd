// What the benchmarks need from the system beyond the platform layer: the baselines they measure
// the product against, written with the system's own calls, and a few facts about the process.
// Implemented once per platform in bench_system.posix.cpp and bench_system.windows.cpp.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace golden::bench {

// The system's null device, written with one system call per write.
class NullDevice {
public:
    NullDevice();
    ~NullDevice();
    NullDevice(const NullDevice&) = delete;
    NullDevice& operator=(const NullDevice&) = delete;

    void write(std::string_view bytes);

private:
    long long handle_;  // a descriptor on POSIX, a HANDLE on Windows
};

// The most memory this process has held resident so far, in MiB.
double peak_resident_mib();

// The file of the running program.
std::filesystem::path current_executable();

// A program that exits 0 at once and prints nothing: /bin/true where it exists, else this program
// with `extra_arguments` (which must make it do just that).
platform::ProcessCommand trivial_tool(const std::vector<std::string>& extra_arguments);

// Starts `command` with the system's own call and waits for it; false when it could not start.
bool spawn_and_wait(const platform::ProcessCommand& command);

// The least a capture does: starts `command` with its standard output on a pipe of the size
// run_process asks for, and reads it to end of file straight into one buffer that realloc grows,
// keeping every byte. How many bytes it kept; nothing when the command could not start.
std::optional<std::size_t> read_and_keep_output(const platform::ProcessCommand& command);

// The least the system does for a home: a fresh directory under `root`, `subdirectory` in it
// when not empty, one file with `bytes` written there, and the whole tree removed again.
bool raw_tree(const std::filesystem::path& root, const std::string& subdirectory, std::string_view bytes);

}  // namespace golden::bench
