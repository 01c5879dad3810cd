// The calls of run_process's POSIX part that are Linux's own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/process.posix.internal.h"

namespace golden::platform {

namespace {

constexpr int kPreferredPipeSize = 1 << 20;
constexpr std::size_t kHugePageSize = 2 << 20;

}  // namespace

bool make_close_on_exec_pipe(int (&ends)[2]) { return ::pipe2(ends, O_CLOEXEC) == 0; }

void enlarge_pipe(int descriptor) { ::fcntl(descriptor, F_SETPIPE_SZ, kPreferredPipeSize); }

int close_descriptors_above_standard_error(posix_spawn_file_actions_t& actions) {
    return ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
}

void adopt_orphans_of_children() { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }

// Called directly: the C library's wrapper is missing from older versions and undeclared for C++
// in some.
int open_process_descriptor(pid_t child) { return static_cast<int>(::syscall(SYS_pidfd_open, child, 0)); }

void advise_huge_pages(char* data, std::size_t size) {
    auto start = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t first = (start + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    std::uintptr_t last = (start + size) / kHugePageSize * kHugePageSize;
    if (first < last) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

}  // namespace golden::platform
