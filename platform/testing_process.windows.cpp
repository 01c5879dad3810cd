#include "platform/testing_process.windows.h"

#include <memory>
#include <utility>

#include "platform/windows_api.windows.h"
#include "platform/windows_command_line.windows.h"

// After windows.h, which it needs.
#include <tlhelp32.h>

namespace golden::testing_support {

namespace {

// The exit code of a process this test ended itself.
constexpr UINT kTerminatedExitCode = 1;
// How long the release of a process still running waits for it to be gone, so that the files it
// holds are closed before the test removes its directories.
constexpr DWORD kEndingPatienceMilliseconds = 10'000;

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// Inheritable, so that the child can be given it as its standard output and error.
platform::Result<OwnedHandle> create_output_file(const std::filesystem::path& output) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE file = ::CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return platform::last_os_error();
    }
    return OwnedHandle(file);
}

// Only `output` is inherited, by an explicit handle list: the standard handles of this process,
// which its own runner may wait on, never reach the child.
platform::Result<PROCESS_INFORMATION> create_process(std::wstring command_line, HANDLE output) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    auto storage = std::make_unique<unsigned char[]>(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
        return platform::last_os_error();
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = output;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION started{};
    const bool created =
        ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &output, sizeof output, nullptr,
                                    nullptr) &&
        ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                         nullptr, &startup.StartupInfo, &started);
    const int error = static_cast<int>(::GetLastError());
    ::DeleteProcThreadAttributeList(attributes);
    if (!created) {
        return platform::IoError::from_os(error);
    }
    return started;
}

}  // namespace

platform::Result<HeldProcess> HeldProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& output) {
    platform::Result<OwnedHandle> file = create_output_file(output);
    if (!file) {
        return file.error();
    }
    platform::Result<std::wstring> line =
        platform::windows_command_line({.program = program, .arguments = arguments, .environment = {}});
    if (!line) {
        return line.error();
    }
    platform::Result<PROCESS_INFORMATION> started = create_process(std::move(line).value(), file.value().get());
    if (!started) {
        return started.error();
    }
    ::CloseHandle(started.value().hThread);
    return HeldProcess(started.value().hProcess);
}

platform::Result<HeldProcess> HeldProcess::open(std::int64_t id) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                                   static_cast<DWORD>(id));
    if (process == nullptr) {
        return platform::last_os_error();
    }
    return HeldProcess(process);
}

HeldProcess::HeldProcess(HeldProcess&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

HeldProcess::~HeldProcess() {
    if (handle_ == nullptr) {
        return;
    }
    if (::WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT) {
        terminate();
        ::WaitForSingleObject(handle_, kEndingPatienceMilliseconds);
    }
    ::CloseHandle(handle_);
}

// A process that has ended already cannot be ended again; that failure leaves it as it is.
void HeldProcess::terminate() const { ::TerminateProcess(handle_, kTerminatedExitCode); }

platform::Result<std::vector<std::string>> HeldProcess::module_names() const {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, ::GetProcessId(handle_));
    if (snapshot == INVALID_HANDLE_VALUE) {
        return platform::last_os_error();
    }
    std::vector<std::string> names;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL found = ::Module32FirstW(snapshot, &module); found; found = ::Module32NextW(snapshot, &module)) {
        names.push_back(platform::narrow(module.szModule));
    }
    ::CloseHandle(snapshot);
    return names;
}

std::optional<int> HeldProcess::exit_code_within(std::chrono::milliseconds patience) const {
    if (::WaitForSingleObject(handle_, static_cast<DWORD>(patience.count())) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    if (!::GetExitCodeProcess(handle_, &code)) {
        return std::nullopt;
    }
    // Exit codes are unsigned 32-bit; a crash's status code (0xC0000005) reads negative.
    return static_cast<int>(static_cast<std::int32_t>(code));
}

}  // namespace golden::testing_support
