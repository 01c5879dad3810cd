/*
 * Turns a signal number or an exit status into a Crash whose cause holds the number and, where
 * there is one, a name. The two builders set by_signal, and ending and predicate choose their
 * wording around that cause from the flag.
 */
#include "platform/crash.h"

#include <cstdio>

#include "platform/abnormal_end.h"

namespace golden::platform {

namespace {

constexpr std::uint32_t kFirstErrorStatus = 0xC0000000;

struct NamedStatus {
    std::uint32_t status;
    const char* name;
};

constexpr NamedStatus kNamedStatuses[] = {
    {0xC0000005, "access violation"},
    {0xC0000006, "in-page error"},
    {0xC0000008, "invalid handle"},
    {0xC0000017, "out of memory"},
    {0xC000001D, "illegal instruction"},
    {0xC0000025, "noncontinuable exception"},
    {0xC000008C, "array bounds exceeded"},
    {0xC000008E, "floating-point division by zero"},
    {0xC0000090, "floating-point invalid operation"},
    {0xC0000094, "integer division by zero"},
    {0xC0000095, "integer overflow"},
    {0xC0000096, "privileged instruction"},
    {0xC00000FD, "stack overflow"},
    {0xC0000135, "DLL not found"},
    {0xC0000139, "entry point not found"},
    {0xC000013A, "ended by Ctrl-C"},
    {0xC0000142, "DLL initialization failed"},
    {0xC0000374, "heap corruption"},
    {0xC0000409, "stack buffer overrun"},
    {0xC0000420, "assertion failure"},
};

}  // namespace

std::string Crash::ending() const { return (by_signal ? "ended by " : "crashed with ") + cause; }

// Only the signal wording takes "was", as "crashed with" is already a complete verb.
std::string Crash::predicate() const { return by_signal ? "was " + ending() : ending(); }

// A signal that signal_name has no name for repeats its number in the brackets: 0 gives "signal 0
// (signal 0)".
Crash signal_crash(int signal) {
    return Crash{true, "signal " + std::to_string(signal) + " (" + signal_name(signal) + ")"};
}

std::optional<Crash> status_crash(std::uint32_t status) {
    if (status < kFirstErrorStatus) {
        return std::nullopt;
    }
    // Eleven bytes: "0x", eight digits and the terminating NUL that sizeof counts in the literal.
    char hex[sizeof "0x12345678"];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(status));
    std::string cause = hex;
    for (const NamedStatus& named : kNamedStatuses) {
        if (named.status == status) {
            cause += " (" + std::string(named.name) + ")";
        }
    }
    return Crash{false, cause};
}

}  // namespace golden::platform
