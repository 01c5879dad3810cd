// The thread functions whose calls are Linux's own: thread names, thread ids, the affinity mask.
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/thread.h"
#include "platform/thread.posix.internal.h"

namespace golden::platform {

namespace {

// Linux keeps at most 15 bytes of a thread's name (16 with the terminating NUL).
constexpr std::size_t kOsThreadNameLimit = 15;

// Cuts the name to the OS limit without splitting a UTF-8 sequence, and at an embedded NUL.
std::string os_thread_name(const std::string& name) {
    std::string shortened = name.substr(0, name.find('\0'));
    if (shortened.size() <= kOsThreadNameLimit) {
        return shortened;
    }
    std::size_t end = kOsThreadNameLimit;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut sequence.
    while (end > 0 && (static_cast<unsigned char>(shortened[end]) & 0xC0) == 0x80) {
        --end;
    }
    shortened.resize(end);
    return shortened;
}

}  // namespace

void set_os_thread_name(const std::string& name) {
    ::pthread_setname_np(::pthread_self(), os_thread_name(name).c_str());
}

std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(::gettid()); }

std::size_t available_parallelism() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        int count = CPU_COUNT(&cpus);
        if (count > 0) {
            return static_cast<std::size_t>(count);
        }
    }
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::size_t>(online) : 0;
}

}  // namespace golden::platform
