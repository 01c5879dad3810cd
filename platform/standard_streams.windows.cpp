#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/windows_api.windows.h"

namespace golden::platform {

namespace {

// One standard handle. A console takes UTF-16 text; every other kind of handle takes the bytes.
class StandardHandle {
public:
    explicit StandardHandle(DWORD which) : which_(which) {}

    Status write(std::string_view bytes) {
        std::lock_guard lock(mutex_);
        HANDLE handle = ::GetStdHandle(which_);
        // A process started without this stream fails its writes, as a closed descriptor does elsewhere.
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
            return IoError::from_os(ERROR_INVALID_HANDLE);
        }
        DWORD mode = 0;
        if (::GetConsoleMode(handle, &mode)) {
            return write_console(handle, bytes);
        }
        return write_bytes(handle, bytes);
    }

private:
    static Status write_bytes(HANDLE handle, std::string_view bytes) {
        while (!bytes.empty()) {
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
                return last_os_error();
            }
            if (written == 0) {
                return IoError::from_kind(ErrorKind::WriteZero);
            }
            bytes.remove_prefix(written);
        }
        return {};
    }

    // A UTF-8 sequence split between two writes is held back until its end arrives, so that it
    // is not shown as two replacement characters. A large write goes through in slices, so that
    // it is neither copied whole nor held as UTF-16 at twice its size.
    Status write_console(HANDLE handle, std::string_view bytes) {
        constexpr std::size_t kSliceSize = 64 * 1024;
        while (!bytes.empty()) {
            const std::size_t slice = std::min(bytes.size(), kSliceSize);
            pending_.append(bytes.substr(0, slice));
            bytes.remove_prefix(slice);
            const std::size_t complete = complete_prefix_length(pending_);
            const std::wstring text = widen(std::string_view(pending_).substr(0, complete));
            pending_.erase(0, complete);
            if (Status written = write_wide(handle, text); !written) {
                return written;
            }
        }
        return {};
    }

    static Status write_wide(HANDLE handle, std::wstring_view rest) {
        while (!rest.empty()) {
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
            DWORD written = 0;
            if (!::WriteConsoleW(handle, rest.data(), chunk, &written, nullptr)) {
                return last_os_error();
            }
            if (written == 0) {
                return IoError::from_kind(ErrorKind::WriteZero);
            }
            rest.remove_prefix(written);
        }
        return {};
    }

    // The length of `bytes` without a trailing sequence that a later write may still complete.
    static std::size_t complete_prefix_length(std::string_view bytes) {
        const std::size_t size = bytes.size();
        for (std::size_t back = 1; back <= std::min<std::size_t>(3, size); ++back) {
            const auto byte = static_cast<unsigned char>(bytes[size - back]);
            if ((byte & 0xC0) == 0x80)
                continue;  // a continuation byte: keep looking for the lead
            const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return needed > back && byte >= 0xC0 && byte <= 0xF4 ? size - back : size;
        }
        return size;
    }

    DWORD which_;
    std::mutex mutex_;
    std::string pending_;
};

StandardHandle& standard_output() {
    static StandardHandle handle(STD_OUTPUT_HANDLE);
    return handle;
}

StandardHandle& standard_error() {
    static StandardHandle handle(STD_ERROR_HANDLE);
    return handle;
}

bool starts_with(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The pseudo-terminals of the MSYS and Cygwin environments are named pipes such as
// "\msys-1888ae32e00d56aa-pty0-to-master".
bool is_pseudo_terminal_pipe(HANDLE handle) {
    if (::GetFileType(handle) != FILE_TYPE_PIPE) {
        return false;
    }
    constexpr std::size_t kBufferSize = sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(WCHAR);
    auto buffer = std::make_unique<std::uint64_t[]>(kBufferSize / sizeof(std::uint64_t) + 1);
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.get());
    if (!::GetFileInformationByHandleEx(handle, FileNameInfo, info, static_cast<DWORD>(kBufferSize))) {
        return false;
    }
    std::wstring_view name(info->FileName, info->FileNameLength / sizeof(WCHAR));
    if (starts_with(name, L"\\")) {
        name.remove_prefix(1);
    }
    return (starts_with(name, L"msys-") || starts_with(name, L"cygwin-")) &&
           name.find(L"-pty") != std::wstring_view::npos;
}

}  // namespace

// Without binary mode the C runtime would turn every line feed written through it into CR LF.
// The console gets UTF-16 from write_console, so its code page needs no change. A missing standard
// handle needs no placeholder: opening a file never makes it a standard handle.
void prepare_standard_streams() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

Status write_standard_output(std::string_view bytes) { return standard_output().write(bytes); }

Status write_standard_error(std::string_view bytes) { return standard_error().write(bytes); }

bool standard_output_is_terminal() {
    HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) || is_pseudo_terminal_pipe(handle);
}

}  // namespace golden::platform
