// Processes that Windows tests start without waiting for them, end from outside, or only watch:
// what a test needs to end the suite the hard way and to see whether its tools went with it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace golden::testing_support {

// A process held through a handle of this one, so that its id is not given to another process
// while a test looks at it. One still running when the object goes is ended, so that a test that
// fails halfway leaves nothing running.
class HeldProcess {
public:
    // Starts a program that inherits this process's environment, with no standard input and its
    // standard output and error going to `output`, created or emptied; it inherits no other handle.
    static platform::Result<HeldProcess> start(const std::string& program, const std::vector<std::string>& arguments,
                                               const std::filesystem::path& output);
    // Holds the running process with this id.
    static platform::Result<HeldProcess> open(std::int64_t id);

    HeldProcess(HeldProcess&& other) noexcept;
    HeldProcess& operator=(HeldProcess&&) = delete;
    HeldProcess(const HeldProcess&) = delete;
    ~HeldProcess();

    // Ends it at once, as TerminateProcess does: no handler of its own runs, nothing is cleaned up.
    void terminate() const;
    // The file names of the modules loaded in it ("KERNEL32.DLL"), as the system spells them.
    platform::Result<std::vector<std::string>> module_names() const;
    // Its exit code, once it has ended; waits at most `patience` for that.
    std::optional<int> exit_code_within(std::chrono::milliseconds patience) const;

private:
    explicit HeldProcess(void* handle) : handle_(handle) {}

    void* handle_;  // the process handle; null once moved from
};

}  // namespace golden::testing_support
