/*
 * Builds I/O error values and turns them into text. An error comes from an OS code, a bare kind or
 * a kind with its own text, and which of the three it is decides how diagnostic() and message()
 * print it. The platform's own file supplies the kind and text for an OS code as well as the
 * thread's last code; the names and descriptions of kinds come from one table here, so they are
 * the same on every system.
 */
#include "platform/io_error.h"
#include "platform/io_error.internal.h"

#include <utility>

#include "platform/debug_text.h"

namespace golden::platform {

namespace {

// Both views point at string literals, which live as long as the program, so kind_name and
// kind_description can return them without copying.
struct KindText {
    std::string_view name;
    std::string_view description;
};

// The switch has no default, so compilers that check enum switches can warn when a new ErrorKind
// has no entry. The return after it covers a value outside the enum.
KindText kind_text(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::NotFound:
            return {"NotFound", "entity not found"};
        case ErrorKind::PermissionDenied:
            return {"PermissionDenied", "permission denied"};
        case ErrorKind::ConnectionRefused:
            return {"ConnectionRefused", "connection refused"};
        case ErrorKind::ConnectionReset:
            return {"ConnectionReset", "connection reset"};
        case ErrorKind::HostUnreachable:
            return {"HostUnreachable", "host unreachable"};
        case ErrorKind::NetworkUnreachable:
            return {"NetworkUnreachable", "network unreachable"};
        case ErrorKind::ConnectionAborted:
            return {"ConnectionAborted", "connection aborted"};
        case ErrorKind::NotConnected:
            return {"NotConnected", "not connected"};
        case ErrorKind::AddrInUse:
            return {"AddrInUse", "address in use"};
        case ErrorKind::AddrNotAvailable:
            return {"AddrNotAvailable", "address not available"};
        case ErrorKind::NetworkDown:
            return {"NetworkDown", "network down"};
        case ErrorKind::BrokenPipe:
            return {"BrokenPipe", "broken pipe"};
        case ErrorKind::AlreadyExists:
            return {"AlreadyExists", "entity already exists"};
        case ErrorKind::WouldBlock:
            return {"WouldBlock", "operation would block"};
        case ErrorKind::NotADirectory:
            return {"NotADirectory", "not a directory"};
        case ErrorKind::IsADirectory:
            return {"IsADirectory", "is a directory"};
        case ErrorKind::DirectoryNotEmpty:
            return {"DirectoryNotEmpty", "directory not empty"};
        case ErrorKind::ReadOnlyFilesystem:
            return {"ReadOnlyFilesystem", "read-only filesystem or storage medium"};
        case ErrorKind::FilesystemLoop:
            return {"FilesystemLoop", "filesystem loop or indirection limit (e.g. symlink loop)"};
        case ErrorKind::StaleNetworkFileHandle:
            return {"StaleNetworkFileHandle", "stale network file handle"};
        case ErrorKind::InvalidInput:
            return {"InvalidInput", "invalid input parameter"};
        case ErrorKind::InvalidData:
            return {"InvalidData", "invalid data"};
        case ErrorKind::TimedOut:
            return {"TimedOut", "timed out"};
        // Neither platform maps an OS code to this kind; the Windows write loop makes it when a
        // successful write takes no bytes.
        case ErrorKind::WriteZero:
            return {"WriteZero", "write zero"};
        case ErrorKind::StorageFull:
            return {"StorageFull", "no storage space"};
        case ErrorKind::NotSeekable:
            return {"NotSeekable", "seek on unseekable file"};
        case ErrorKind::QuotaExceeded:
            return {"QuotaExceeded", "quota exceeded"};
        case ErrorKind::FileTooLarge:
            return {"FileTooLarge", "file too large"};
        case ErrorKind::ResourceBusy:
            return {"ResourceBusy", "resource busy"};
        case ErrorKind::ExecutableFileBusy:
            return {"ExecutableFileBusy", "executable file busy"};
        case ErrorKind::Deadlock:
            return {"Deadlock", "deadlock"};
        case ErrorKind::CrossesDevices:
            return {"CrossesDevices", "cross-device link or rename"};
        case ErrorKind::TooManyLinks:
            return {"TooManyLinks", "too many links"};
        case ErrorKind::InvalidFilename:
            return {"InvalidFilename", "invalid filename"};
        case ErrorKind::ArgumentListTooLong:
            return {"ArgumentListTooLong", "argument list too long"};
        case ErrorKind::Interrupted:
            return {"Interrupted", "operation interrupted"};
        case ErrorKind::Unsupported:
            return {"Unsupported", "unsupported"};
        case ErrorKind::UnexpectedEof:
            return {"UnexpectedEof", "unexpected end of file"};
        case ErrorKind::OutOfMemory:
            return {"OutOfMemory", "out of memory"};
        case ErrorKind::Other:
            return {"Other", "other error"};
        // The kind both platforms give an OS code they do not list. The code itself stays in the
        // error, so the printed text still tells such errors apart.
        case ErrorKind::Uncategorized:
            return {"Uncategorized", "uncategorized error"};
    }
    return {"Uncategorized", "uncategorized error"};
}

}  // namespace

std::string_view kind_name(ErrorKind kind) { return kind_text(kind).name; }

std::string_view kind_description(ErrorKind kind) { return kind_text(kind).description; }

// Leaves custom_ false; with_text is the one place that sets it.
IoError::IoError(ErrorKind kind, std::optional<int> os_code, std::string text)
    : kind_(kind), os_code_(os_code), text_(std::move(text)) {}

// Looks up kind and text at once and stores them, so later changes to errno or the last error do
// not affect the value. On Linux code 13 gives PermissionDenied with the text "Permission denied".
IoError IoError::from_os(int code) { return IoError(kind_of_os_error(code), code, os_error_text(code)); }

// With no code and custom_ false, both text forms fall through to the kind alone.
IoError IoError::from_kind(ErrorKind kind) { return IoError(kind, std::nullopt, std::string()); }

IoError IoError::with_text(ErrorKind kind, std::string text) {
    // A custom error always has a text; an empty one still prints in the custom form.
    IoError error(kind, std::nullopt, std::move(text));
    // The flag, not the text, marks a custom error. If the printers tested for an empty text
    // instead, with_text(InvalidData, "") would look the same as from_kind(InvalidData).
    error.custom_ = true;
    return error;
}

// The OS code is tested first, then the custom flag, and what remains is a bare kind. The text
// goes through debug_quoted, while the kind is printed as its enumerator name.
std::string IoError::diagnostic() const {
    std::string name(kind_name(kind_));
    if (os_code_) {
        return "Os { code: " + std::to_string(*os_code_) + ", kind: " + name + ", message: " + debug_quoted(text_) +
               " }";
    }
    if (custom_) {
        return "Custom { kind: " + name + ", error: " + debug_quoted(text_) + " }";
    }
    return "Kind(" + name + ")";
}

// Makes the same three-way choice as diagnostic(), but leaves the kind out unless it is all there
// is: from_kind(TimedOut) gives "timed out", and a custom error gives its text unchanged, even
// when empty.
std::string IoError::message() const {
    if (os_code_) {
        return text_ + " (os error " + std::to_string(*os_code_) + ")";
    }
    if (custom_) {
        return text_;
    }
    return std::string(kind_description(kind_));
}

// Call this straight after the failing call, since any system call in between, such as closing a
// file, may replace the code it reads.
IoError last_os_error() { return IoError::from_os(last_os_error_code()); }

}  // namespace golden::platform
