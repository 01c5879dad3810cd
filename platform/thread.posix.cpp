#include "platform/thread.h"

#include <pthread.h>
#include <unistd.h>
#include <climits>

#include <optional>
#include <utility>

#include "platform/thread.posix.internal.h"

namespace golden::platform {

struct Thread::OsHandle {
    pthread_t thread;
};

void Thread::OsHandleDeleter::operator()(OsHandle* handle) const { delete handle; }

namespace {

thread_local std::optional<std::string> current_name;

// What a new thread needs before its body can run; owned by the new thread once it starts.
struct StartData {
    std::string name;
    std::function<void()> body;
};

// The returned value tells join whether the body returned normally.
void* const kEndedNormally = reinterpret_cast<void*>(1);

void* run_thread(void* argument) {
    std::unique_ptr<StartData> start(static_cast<StartData*>(argument));
    current_name = start->name;
    set_os_thread_name(start->name);
    try {
        start->body();
    } catch (...) {
        return nullptr;
    }
    return kEndedNormally;
}

std::size_t usable_stack_size(std::size_t requested) {
    long page = ::sysconf(_SC_PAGESIZE);
    std::size_t page_size = page > 0 ? static_cast<std::size_t>(page) : 4096;
    const auto minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    std::size_t size = requested < minimum ? minimum : requested;
    return (size + page_size - 1) / page_size * page_size;
}

}  // namespace

bool Thread::join_os_thread(OsHandle& handle) {
    void* result = nullptr;
    return ::pthread_join(handle.thread, &result) == 0 && result == kEndedNormally;
}

void Thread::detach_os_thread(OsHandle& handle) { ::pthread_detach(handle.thread); }

Result<Thread> spawn_thread(std::string name, std::size_t stack_size, std::function<void()> body) {
    pthread_attr_t attributes;
    if (int error = ::pthread_attr_init(&attributes); error != 0) {
        return IoError::from_os(error);
    }
    int error = ::pthread_attr_setstacksize(&attributes, usable_stack_size(stack_size));
    auto start = std::make_unique<StartData>(StartData{std::move(name), std::move(body)});
    Thread::OwnedOsHandle handle(new Thread::OsHandle{});
    if (error == 0) {
        error = ::pthread_create(&handle->thread, &attributes, run_thread, start.get());
    }
    ::pthread_attr_destroy(&attributes);
    if (error != 0) {
        return IoError::from_os(error);
    }
    start.release();  // now owned by the new thread
    return Thread(std::move(handle));
}

// Only the runner's own record is set: renaming the main thread in the OS would rename the
// whole process as tools like ps show it.
void set_current_thread_name(const std::string& name) { current_name = name; }

std::string current_thread_name() { return current_name.value_or("<unnamed>"); }

}  // namespace golden::platform
