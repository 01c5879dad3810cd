/*
 * Makes the same baselines out of Win32 calls: NUL for discarded writes, CreateProcessW for
 * process starts, and a directory tree built and removed step by step. Since CreateProcessW takes
 * a single command line instead of an argument array, both functions that start a command first
 * join and quote its arguments through command_line. The output reader adapts ReadFile to the
 * shared doubling loop. State kept between calls is the handle in NullDevice and the counter that
 * names temporary directories.
 */
#include "bench/bench_system.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "bench/doubling_read.h"
#include "platform/windows_api.windows.h"
// After windows.h, which it needs.
#include <psapi.h>

namespace golden::bench {

namespace {

// Goes through intptr_t so that the integer has pointer width before it is turned back into a
// HANDLE.
HANDLE as_handle(long long handle) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle)); }

// One argument as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring& argument) {
    // Backslashes alone need no quoting, since they are literal unless a quote follows. An empty
    // argument does need it: without the quotes it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring text = L"\"";
    // Backslashes are held back until the next character shows whether they must be doubled.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote each backslash is doubled and one more escapes the quote: a"b becomes
        // a\"b, and a\"b gets three backslashes before its quote. Before other characters they go
        // out unchanged.
        text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        text.push_back(c);
    }
    text.append(2 * backslashes, L'\\');
    return text + L"\"";
}

std::wstring command_line(const platform::ProcessCommand& command) {
    std::wstring line = quoted(platform::widen(command.program));
    for (const std::string& argument : command.arguments) {
        line += L" " + quoted(platform::widen(argument));
    }
    return line;
}

}  // namespace

NullDevice::NullDevice()
    : handle_(reinterpret_cast<std::intptr_t>(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                            nullptr, OPEN_EXISTING, 0, nullptr))) {}

NullDevice::~NullDevice() { ::CloseHandle(as_handle(handle_)); }

void NullDevice::write(std::string_view bytes) {
    // WriteFile requires a place for the count when no OVERLAPPED is given; the value is not used.
    DWORD written = 0;
    ::WriteFile(as_handle(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

double peak_resident_mib() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) {
        return 0;
    }
    // PeakWorkingSetSize is in bytes, hence two factors of 1024: 52,428,800 becomes 50.0.
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

std::filesystem::path current_executable() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A truncated name returns the full buffer size, so only a smaller length proves that the
        // path fitted. Otherwise the buffer doubles, from 260 to 520 characters and so on.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The system has no program that only exits: this one, told to do nothing, stands in.
platform::ProcessCommand trivial_tool(const std::vector<std::string>& extra_arguments) {
    return {current_executable().string(), extra_arguments, {}};
}

bool spawn_and_wait(const platform::ProcessCommand& command) {
    std::wstring line = command_line(command);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the local string's own buffer and
    // not a constant.
    if (!::CreateProcessW(platform::widen(command.program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return false;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // As on POSIX, true means started and finished, whatever the exit code.
    return true;
}

std::optional<std::size_t> read_and_keep_output(const platform::ProcessCommand& command) {
    constexpr DWORD kPipeSize = 1 << 20;  // what run_process asks for
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    // Null attributes make both ends non-inheritable. Only the write end is then marked
    // inheritable, so the child does not get the read end.
    if (!::CreatePipe(&read_end, &write_end, nullptr, kPipeSize)) {
        return std::nullopt;
    }
    ::SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    std::wstring line = command_line(command);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    PROCESS_INFORMATION process{};
    // Handle inheritance must be TRUE here, or the write end named in `startup` would not be valid
    // in the child.
    const bool started = ::CreateProcessW(platform::widen(command.program).c_str(), line.data(), nullptr, nullptr, TRUE,
                                          0, nullptr, nullptr, &startup, &process);
    ::CloseHandle(write_end);
    if (!started) {
        ::CloseHandle(read_end);
        return std::nullopt;
    }
    // The parent's write end is closed by now; while it stayed open, ReadFile would wait forever
    // after the child's last byte.
    const std::size_t size = read_into_doubling_buffer([&](char* buffer, std::size_t room) -> long long {
        DWORD count = 0;
        // The cap keeps the cast to DWORD from wrapping: a room of exactly 4 GiB would turn into
        // 0. When the last write end closes, ReadFile fails, and the 0 returned for that ends the
        // loop.
        if (!::ReadFile(read_end, buffer, static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30)), &count, nullptr)) {
            return 0;
        }
        return count;
    });
    ::CloseHandle(read_end);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return size;
}

// A fresh name by counter, CreateDirectoryW, one CreateFileW and WriteFile, and the tree removed
// entry by entry (the system has no one call for it).
bool raw_tree(const std::filesystem::path& root, const std::string& subdirectory, std::string_view bytes) {
    // Shared by all calls in the process and atomic, so concurrent calls draw different numbers;
    // the process id keeps other running processes apart.
    static std::atomic<unsigned long long> counter{0};
    std::wstring dir;
    for (;;) {
        dir = root.wstring() + L"\\.tmp" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
        if (::CreateDirectoryW(dir.c_str(), nullptr)) {
            break;
        }
        // Only a name already taken is worth another try with the next number. Any other error,
        // such as a missing root, would repeat forever.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            return false;
        }
    }
    const std::wstring file_dir = subdirectory.empty() ? dir : dir + L"\\" + platform::widen(subdirectory);
    if (!subdirectory.empty() && !::CreateDirectoryW(file_dir.c_str(), nullptr)) {
        return false;
    }
    const std::wstring file = file_dir + L"\\settings.json";
    HANDLE handle =
        ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok = handle != INVALID_HANDLE_VALUE &&
                    ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    // The file was opened without sharing, so it must be closed before DeleteFileW can succeed.
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
    }
    // RemoveDirectoryW takes only empty directories, which fixes the order: file, subdirectory,
    // then the top directory.
    return ok && ::DeleteFileW(file.c_str()) && (subdirectory.empty() || ::RemoveDirectoryW(file_dir.c_str())) &&
           ::RemoveDirectoryW(dir.c_str());
}

}  // namespace golden::bench
