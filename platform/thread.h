// Named threads with a chosen stack size, thread names for failure reports, OS thread ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/result.h"

namespace golden::platform {

class Thread {
public:
    // The OS's handle of a started thread; each platform's thread file defines it.
    struct OsHandle;
    // Frees an OsHandle where its type is known, so that this class never needs its layout.
    struct OsHandleDeleter {
        void operator()(OsHandle* handle) const;
    };
    using OwnedOsHandle = std::unique_ptr<OsHandle, OsHandleDeleter>;

    Thread() = default;
    explicit Thread(OwnedOsHandle handle);
    Thread(Thread&&) noexcept;
    Thread& operator=(Thread&&) noexcept;
    ~Thread();  // detaches a thread that was neither joined nor detached

    bool joinable() const { return handle_ != nullptr; }
    // Waits for the thread; true when its body returned normally, false when it ended by an exception.
    bool join();
    void detach();

private:
    // The platform's halves of join and detach, each releasing what the OS holds for the thread;
    // join_os_thread is true when the body returned normally.
    static bool join_os_thread(OsHandle& handle);
    static void detach_os_thread(OsHandle& handle);

    OwnedOsHandle handle_;
};

// Starts `body` on a new thread that carries `name` (the full name for reports, the OS name
// truncated where the OS limits it). A refusal comes back as the OS error (WouldBlock for EAGAIN).
Result<Thread> spawn_thread(std::string name, std::size_t stack_size, std::function<void()> body);

// Names the calling thread ("main" at start-up).
void set_current_thread_name(const std::string& name);
// The calling thread's full name, or "<unnamed>" when it was never given one.
std::string current_thread_name();
// The OS's numeric id of the calling thread (gettid on Linux, GetCurrentThreadId on Windows).
std::uint64_t current_thread_id();
// Logical processors available to the process; 0 when the OS does not say.
std::size_t available_parallelism();

}  // namespace golden::platform
