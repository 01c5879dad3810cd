/*
 * Supplies the Windows half of IoError: the kind for a system or Winsock error code, its message
 * text and the thread's last code. Codes are DWORDs in the system's interface but ints in IoError,
 * so they are cast on the way out and back again on the way in. Kinds are chosen to agree with the
 * POSIX mapping where both systems have the same condition.
 */
#include <string>

#include "platform/io_error.h"
#include "platform/io_error.internal.h"
#include "platform/windows_api.windows.h"

namespace golden::platform {

namespace {

// Codes of newer systems that mingw-w64's headers do not name yet.
constexpr DWORD kErrorDirectoryNotSupported = 336;
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

}  // namespace

// The cast back to DWORD undoes the one in last_os_error_code and matches the unsigned type of
// most of the constants.
ErrorKind kind_of_os_error(int code) {
    switch (static_cast<DWORD>(code)) {
        case ERROR_ACCESS_DENIED:
            return ErrorKind::PermissionDenied;
        // Windows has two codes for a taken name: CreateFileW with CREATE_NEW reports
        // ERROR_FILE_EXISTS, while CreateDirectoryW reports ERROR_ALREADY_EXISTS.
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return ErrorKind::AlreadyExists;
        // A reader whose writer has gone gets ERROR_BROKEN_PIPE, and a writer whose reader is
        // closing gets ERROR_NO_DATA. read_file treats the first as the end of the data and never
        // returns it as an error.
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return ErrorKind::BrokenPipe;
        // The second code means that a directory on the way is missing. POSIX uses ENOENT for both
        // cases, so both become NotFound here.
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ErrorKind::NotFound;
        case ERROR_INVALID_PARAMETER:
            return ErrorKind::InvalidInput;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ErrorKind::OutOfMemory;
        case ERROR_SEM_TIMEOUT:
        case WAIT_TIMEOUT:
        case ERROR_TIMEOUT:
            return ErrorKind::TimedOut;
        case ERROR_CALL_NOT_IMPLEMENTED:
            return ErrorKind::Unsupported;
        case ERROR_HOST_UNREACHABLE:
            return ErrorKind::HostUnreachable;
        case ERROR_NETWORK_UNREACHABLE:
            return ErrorKind::NetworkUnreachable;
        case ERROR_DIRECTORY:
            return ErrorKind::NotADirectory;
        case kErrorDirectoryNotSupported:
            return ErrorKind::IsADirectory;
        case ERROR_DIR_NOT_EMPTY:
            return ErrorKind::DirectoryNotEmpty;
        case ERROR_WRITE_PROTECT:
            return ErrorKind::ReadOnlyFilesystem;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ErrorKind::FilesystemLoop;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ErrorKind::StorageFull;
        case ERROR_SEEK_ON_DEVICE:
            return ErrorKind::NotSeekable;
        case kErrorDiskQuotaExceeded:
            return ErrorKind::QuotaExceeded;
        case ERROR_FILE_TOO_LARGE:
            return ErrorKind::FileTooLarge;
        case ERROR_BUSY:
            return ErrorKind::ResourceBusy;
        case ERROR_POSSIBLE_DEADLOCK:
            return ErrorKind::Deadlock;
        case ERROR_NOT_SAME_DEVICE:
            return ErrorKind::CrossesDevices;
        case ERROR_TOO_MANY_LINKS:
            return ErrorKind::TooManyLinks;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return ErrorKind::InvalidFilename;
        case ERROR_OPERATION_ABORTED:
            return ErrorKind::Interrupted;
        // Winsock numbers its errors from 10000 up, apart from the system codes above, so one
        // switch can hold both sets. Some conditions appear in each, such as a refused access or a
        // timeout, and map to the same kind.
        case WSAEACCES:
            return ErrorKind::PermissionDenied;
        case WSAEADDRINUSE:
            return ErrorKind::AddrInUse;
        case WSAEADDRNOTAVAIL:
            return ErrorKind::AddrNotAvailable;
        case WSAECONNABORTED:
            return ErrorKind::ConnectionAborted;
        case WSAECONNREFUSED:
            return ErrorKind::ConnectionRefused;
        case WSAECONNRESET:
            return ErrorKind::ConnectionReset;
        case WSAEINVAL:
            return ErrorKind::InvalidInput;
        case WSAENOTCONN:
            return ErrorKind::NotConnected;
        case WSAEWOULDBLOCK:
            return ErrorKind::WouldBlock;
        case WSAETIMEDOUT:
            return ErrorKind::TimedOut;
        case WSAEHOSTUNREACH:
            return ErrorKind::HostUnreachable;
        case WSAENETDOWN:
            return ErrorKind::NetworkDown;
        case WSAENETUNREACH:
            return ErrorKind::NetworkUnreachable;
        case WSAEDQUOT:
            return ErrorKind::QuotaExceeded;
        default:
            return ErrorKind::Uncategorized;
    }
}

std::string os_error_text(int code) {
    wchar_t buffer[2048];
    // IGNORE_INSERTS is needed because some system messages contain placeholders such as %1, and
    // no arguments are passed to fill them. Language 0 lets the system choose the language.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          static_cast<DWORD>(code), 0, buffer, ARRAYSIZE(buffer), nullptr);
    // On failure the length is 0, so the view is empty and the uninitialised buffer is not read.
    std::wstring_view text(buffer, length);
    // System messages end in a line break that has no place in a one-line error form.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) {
        text.remove_suffix(1);
    }
    // Reached when the system has no message for the code or the message was nothing but line
    // breaks.
    if (text.empty()) {
        return "Unknown error " + std::to_string(code);
    }
    return narrow(text);
}

// A code above the int range turns negative and is printed that way: 0x80070005 becomes
// -2147024891. The bits are kept, so the lookups still see the original code.
int last_os_error_code() { return static_cast<int>(::GetLastError()); }

}  // namespace golden::platform
