#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <climits>

#include <optional>
#include <utility>

namespace golden::platform {

struct Thread::OsHandle {
    pthread_t thread;
};

void Thread::OsHandleDeleter::operator()(OsHandle* handle) const { delete handle; }

namespace {

// Linux keeps at most 15 bytes of a thread's name (16 with the terminating NUL).
constexpr std::size_t kOsThreadNameLimit = 15;

thread_local std::optional<std::string> current_name;

// What a new thread needs before its body can run; owned by the new thread once it starts.
struct StartData {
    std::string name;
    std::function<void()> body;
};

// The returned value tells join whether the body returned normally.
void* const kEndedNormally = reinterpret_cast<void*>(1);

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

void* run_thread(void* argument) {
    std::unique_ptr<StartData> start(static_cast<StartData*>(argument));
    current_name = start->name;
    // The OS name only helps debuggers and tools like top; failing to set it changes nothing else.
    ::pthread_setname_np(::pthread_self(), os_thread_name(start->name).c_str());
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
