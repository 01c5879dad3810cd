// A child that crashed instead of exiting, in words: ended by a signal (POSIX), or on Windows with
// an NTSTATUS error code (0xC0000000 and above) as its exit code, which is no code of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace golden::platform {

struct Crash {
    bool by_signal = false;
    std::string cause;  // "signal 11 (SIGSEGV)", "0xC0000005 (access violation)"

    // "ended by signal 11 (SIGSEGV)", "crashed with 0xC0000005 (access violation)"
    std::string ending() const;
    // "was ended by signal 11 (SIGSEGV)", "crashed with 0xC0000005 (access violation)"
    std::string predicate() const;
};

Crash signal_crash(int signal);

// Nothing for a status below 0xC0000000; the common codes are named, the others given bare.
std::optional<Crash> status_crash(std::uint32_t status);

}  // namespace golden::platform
