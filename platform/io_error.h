// I/O error values: an operating-system code, a bare kind, or a kind with a text of its own.
// Two text forms: the diagnostic form shown in failure reports and fatal "io error" lines,
// and the message form used where a sentence reads better (golden files that cannot be read).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace golden::platform {

enum class ErrorKind {
    NotFound,
    PermissionDenied,
    ConnectionRefused,
    ConnectionReset,
    HostUnreachable,
    NetworkUnreachable,
    ConnectionAborted,
    NotConnected,
    AddrInUse,
    AddrNotAvailable,
    NetworkDown,
    BrokenPipe,
    AlreadyExists,
    WouldBlock,
    NotADirectory,
    IsADirectory,
    DirectoryNotEmpty,
    ReadOnlyFilesystem,
    FilesystemLoop,
    StaleNetworkFileHandle,
    InvalidInput,
    InvalidData,
    TimedOut,
    WriteZero,
    StorageFull,
    NotSeekable,
    QuotaExceeded,
    FileTooLarge,
    ResourceBusy,
    ExecutableFileBusy,
    Deadlock,
    CrossesDevices,
    TooManyLinks,
    InvalidFilename,
    ArgumentListTooLong,
    Interrupted,
    Unsupported,
    UnexpectedEof,
    OutOfMemory,
    Other,
    Uncategorized,
};

// "NotFound", "PermissionDenied", ...
std::string_view kind_name(ErrorKind kind);
// A short lower-case description of the kind ("entity not found"), the message form of a bare kind.
std::string_view kind_description(ErrorKind kind);

class IoError {
public:
    // An error reported by the operating system; kind and message text are looked up from the code.
    static IoError from_os(int code);
    // An error that carries only a kind.
    static IoError from_kind(ErrorKind kind);
    // An error with a text of its own, e.g. InvalidData "stream did not contain valid UTF-8".
    static IoError with_text(ErrorKind kind, std::string text);

    ErrorKind kind() const { return kind_; }
    std::optional<int> os_code() const { return os_code_; }

    // Os { code: 2, kind: NotFound, message: "No such file or directory" }
    // Kind(NotFound)
    // Custom { kind: InvalidData, error: "stream did not contain valid UTF-8" }
    std::string diagnostic() const;
    // No such file or directory (os error 2) / the kind description / the error's own text
    std::string message() const;

private:
    IoError(ErrorKind kind, std::optional<int> os_code, std::string text);

    ErrorKind kind_;
    std::optional<int> os_code_;
    std::string text_;     // the OS message for OS errors, the own text for custom ones
    bool custom_ = false;  // made by with_text: prints its text even when that is empty
};

// The calling thread's last OS error (errno on POSIX, GetLastError on Windows).
IoError last_os_error();

}  // namespace golden::platform
