#include "platform/thread.h"

#include <process.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/windows_api.windows.h"

namespace golden::platform {

struct Thread::OsHandle {
    HANDLE thread;
};

void Thread::OsHandleDeleter::operator()(OsHandle* handle) const { delete handle; }

namespace {

// The runner's record of the calling thread's name lives in a fiber-local slot whose callback frees
// it as the thread ends. A C++ thread_local with a destructor would be simpler, but the mingw-w64
// runtime's destructors for those corrupt the heap once many threads have ended.
void WINAPI free_name(void* name) { delete static_cast<std::string*>(name); }

DWORD name_slot() {
    static const DWORD kSlot = ::FlsAlloc(free_name);
    return kSlot;
}

// What a new thread needs before its body can run; owned by the new thread once it starts.
struct StartData {
    std::string name;
    std::function<void()> body;
};

// The thread's exit code tells join whether the body returned normally.
constexpr unsigned kEndedNormally = 1;
constexpr unsigned kEndedByException = 0;

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Windows before 10 1607 has no thread descriptions, so the function is looked up, not linked.
SetThreadDescriptionFunction set_thread_description_function() {
    static const SetThreadDescriptionFunction kFunction = [] {
        HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
        if (kernel == nullptr) {
            return SetThreadDescriptionFunction{};
        }
        return reinterpret_cast<SetThreadDescriptionFunction>(
            reinterpret_cast<void*>(::GetProcAddress(kernel, "SetThreadDescription")));
    }();
    return kFunction;
}

// The OS name only helps debuggers; failing to set it changes nothing else.
void set_os_thread_name(const std::string& name) {
    if (SetThreadDescriptionFunction set_description = set_thread_description_function()) {
        set_description(::GetCurrentThread(), widen(name.substr(0, name.find('\0'))).c_str());
    }
}

unsigned __stdcall run_thread(void* argument) {
    std::unique_ptr<StartData> start(static_cast<StartData*>(argument));
    set_current_thread_name(start->name);
    set_os_thread_name(start->name);
    try {
        start->body();
    } catch (...) {
        return kEndedByException;
    }
    return kEndedNormally;
}

// _beginthreadex reports a refusal through errno and, when the OS refused, the last error.
IoError thread_start_error(int saved_errno, DWORD os_error) {
    if (os_error != ERROR_SUCCESS) {
        return IoError::from_os(static_cast<int>(os_error));
    }
    if (saved_errno == EAGAIN) {
        return IoError::from_kind(ErrorKind::WouldBlock);
    }
    if (saved_errno == EINVAL) {
        return IoError::from_kind(ErrorKind::InvalidInput);
    }
    return IoError::from_kind(ErrorKind::Other);
}

}  // namespace

bool Thread::join_os_thread(OsHandle& handle) {
    DWORD exit_code = kEndedByException;
    const bool waited = ::WaitForSingleObject(handle.thread, INFINITE) == WAIT_OBJECT_0 &&
                        ::GetExitCodeThread(handle.thread, &exit_code) != 0;
    ::CloseHandle(handle.thread);
    return waited && exit_code == kEndedNormally;
}

void Thread::detach_os_thread(OsHandle& handle) { ::CloseHandle(handle.thread); }

Result<Thread> spawn_thread(std::string name, std::size_t stack_size, std::function<void()> body) {
    auto start = std::make_unique<StartData>(StartData{std::move(name), std::move(body)});
    // The stack size is a reservation: the OS commits pages as the stack grows, as for the main thread.
    const auto reservation = static_cast<unsigned>(std::min<std::size_t>(stack_size, 0xFFFF'0000u));
    ::SetLastError(ERROR_SUCCESS);
    errno = 0;
    const std::uintptr_t handle =
        ::_beginthreadex(nullptr, reservation, run_thread, start.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) {
        return thread_start_error(errno, ::GetLastError());
    }
    start.release();  // now owned by the new thread
    return Thread(Thread::OwnedOsHandle(new Thread::OsHandle{reinterpret_cast<HANDLE>(handle)}));
}

// Only the runner's own record is set, as on the other platforms. Without a slot (the process ran
// out of them) threads stay unnamed.
void set_current_thread_name(const std::string& name) {
    const DWORD slot = name_slot();
    if (slot == FLS_OUT_OF_INDEXES) {
        return;
    }
    if (auto* current = static_cast<std::string*>(::FlsGetValue(slot))) {
        *current = name;
    } else {
        ::FlsSetValue(slot, new std::string(name));
    }
}

std::string current_thread_name() {
    const DWORD slot = name_slot();
    const auto* current = slot == FLS_OUT_OF_INDEXES ? nullptr : static_cast<const std::string*>(::FlsGetValue(slot));
    return current != nullptr ? *current : "<unnamed>";
}

std::uint64_t current_thread_id() { return ::GetCurrentThreadId(); }

// The processors of the process's affinity mask, as a start with a restricted affinity or a job
// with one leaves it; the mask says nothing once the process runs in more than one processor group,
// and then every active processor counts.
std::size_t available_parallelism() {
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0) {
        return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process_mask)));
    }
    const DWORD active = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    if (active > 0) {
        return active;
    }
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

}  // namespace golden::platform
