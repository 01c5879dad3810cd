/*
 * Supplies the POSIX half of IoError: the kind for an errno value, its message text and the
 * current errno. The three functions are independent and keep no state; io_error.cpp combines them
 * when it builds an error from a code.
 */
#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/io_error.h"
#include "platform/io_error.internal.h"

namespace golden::platform {

// Several codes may share a kind, but the reverse lookup is never needed because IoError keeps the
// code. Values not listed become Uncategorized.
ErrorKind kind_of_os_error(int code) {
    switch (code) {
        case E2BIG:
            return ErrorKind::ArgumentListTooLong;
        case EADDRINUSE:
            return ErrorKind::AddrInUse;
        case EADDRNOTAVAIL:
            return ErrorKind::AddrNotAvailable;
        case EBUSY:
            return ErrorKind::ResourceBusy;
        case ECONNABORTED:
            return ErrorKind::ConnectionAborted;
        case ECONNREFUSED:
            return ErrorKind::ConnectionRefused;
        case ECONNRESET:
            return ErrorKind::ConnectionReset;
        case EDEADLK:
            return ErrorKind::Deadlock;
        case EDQUOT:
            return ErrorKind::QuotaExceeded;
        case EEXIST:
            return ErrorKind::AlreadyExists;
        case EFBIG:
            return ErrorKind::FileTooLarge;
        case EHOSTUNREACH:
            return ErrorKind::HostUnreachable;
        // The open, read and fsync loops in the POSIX file code retry on EINTR, so they do not
        // return this kind.
        case EINTR:
            return ErrorKind::Interrupted;
        case EINVAL:
            return ErrorKind::InvalidInput;
        case EISDIR:
            return ErrorKind::IsADirectory;
        case ELOOP:
            return ErrorKind::FilesystemLoop;
        case ENOENT:
            return ErrorKind::NotFound;
        case ENOMEM:
            return ErrorKind::OutOfMemory;
        case ENOSPC:
            return ErrorKind::StorageFull;
        case ENOSYS:
            return ErrorKind::Unsupported;
        case EMLINK:
            return ErrorKind::TooManyLinks;
        case ENAMETOOLONG:
            return ErrorKind::InvalidFilename;
        case ENETDOWN:
            return ErrorKind::NetworkDown;
        case ENETUNREACH:
            return ErrorKind::NetworkUnreachable;
        case ENOTCONN:
            return ErrorKind::NotConnected;
        case ENOTDIR:
            return ErrorKind::NotADirectory;
        case ENOTEMPTY:
            return ErrorKind::DirectoryNotEmpty;
        case EPIPE:
            return ErrorKind::BrokenPipe;
        case EROFS:
            return ErrorKind::ReadOnlyFilesystem;
        case ESPIPE:
            return ErrorKind::NotSeekable;
        case ESTALE:
            return ErrorKind::StaleNetworkFileHandle;
        case ETIMEDOUT:
            return ErrorKind::TimedOut;
        case ETXTBSY:
            return ErrorKind::ExecutableFileBusy;
        case EXDEV:
            return ErrorKind::CrossesDevices;
        // EACCES is a refusal by file permissions and EPERM an operation the caller may not
        // perform; callers see one kind for both.
        case EACCES:
        case EPERM:
            return ErrorKind::PermissionDenied;
        // A label of its own for EWOULDBLOCK would be a duplicate case wherever the two values are
        // equal, and would not compile.
        case EAGAIN:
            return ErrorKind::WouldBlock;  // EWOULDBLOCK has the same value on Linux
        default:
            return ErrorKind::Uncategorized;
    }
}

namespace {

// glibc declares the GNU strerror_r (returns the text, which may not be the buffer) unless
// the XSI one (returns 0 and fills the buffer) is asked for; both are handled here.
[[maybe_unused]] const char* strerror_result(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
// The return type of strerror_r picks the overload at compile time, so the other one goes unused;
// hence maybe_unused on both.
[[maybe_unused]] const char* strerror_result(const char* result, const char*) { return result; }

}  // namespace

std::string os_error_text(int code) {
    char buffer[256] = {};
    // The text is taken from the helper's result and not from the buffer, because the GNU form may
    // return a static string and leave the buffer untouched.
    const char* text = strerror_result(strerror_r(code, buffer, sizeof buffer), buffer);
    // Null means the XSI form reported failure. The fallback keeps the number, so code 9999 would
    // read "Unknown error 9999".
    if (text == nullptr || *text == '\0') {
        return "Unknown error " + std::to_string(code);
    }
    return text;
}

// errno is separate for each thread, so this must run on the thread whose call failed.
int last_os_error_code() { return errno; }

}  // namespace golden::platform
