/*
 * Opens, reads, writes, syncs and renames files through POSIX calls, turning a failed call into an
 * error value. Reading, creating and appending go through one checked open, which judges the
 * descriptor it got and not the name, so the object checked is the object used. Making a new file
 * skips that check, because an exclusive create can only yield a fresh regular file. The
 * descriptor then belongs to an OutputFile, or to read_file, which closes it on each return after
 * the open.
 */
#include "platform/files.h"
#include "platform/files.internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include <memory>
#include <utility>

#include "platform/descriptor.posix.h"
#include "platform/files.posix.internal.h"

namespace golden::platform {

using posix::close_descriptor;
using posix::open_regular_file;
using posix::write_all;

namespace {

// Starts over when a signal interrupts the open; any other failure leaves errno for the caller to
// read. `mode` matters only when `flags` holds O_CREAT.
int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int descriptor;
    do {
        descriptor = ::open(path, flags, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

}  // namespace

Result<int> posix::open_regular_file(const std::filesystem::path& path, int flags, mode_t mode, Streams streams) {
    // Without O_NONBLOCK, opening a fifo waits for the other end; with it, a fifo without a reader
    // refuses a writer with ENXIO.
    const int descriptor = open_retrying(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (descriptor < 0) {
        // Kept before stat below, which may overwrite errno.
        const int open_error = errno;
        struct stat info {};
        if (open_error == ENXIO && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            return not_a_regular_file();
        }
        return IoError::from_os(open_error);
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        // The error is taken before the close, which could change errno.
        IoError error = last_os_error();
        close_descriptor(descriptor);
        return error;
    }
    const bool stream = S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode);
    // Opening a fifo for reading succeeds at once even with no writer, so ENXIO never shows up for
    // read_file; its fifo is turned away here, since `streams` defaults to refused.
    if (!S_ISREG(info.st_mode) && !(streams == Streams::accepted && stream)) {
        close_descriptor(descriptor);
        // A directory keeps the error that reading one has always given.
        return S_ISDIR(info.st_mode) ? IoError::from_os(EISDIR) : not_a_regular_file();
    }
    // O_NONBLOCK was wanted for the open alone. Left on, a write to a full pipe would fail with
    // EAGAIN instead of waiting for the reader.
    const int status_flags = ::fcntl(descriptor, F_GETFL);
    if (status_flags < 0 || ::fcntl(descriptor, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
        IoError error = last_os_error();
        close_descriptor(descriptor);
        return error;
    }
    return descriptor;
}

std::optional<std::filesystem::path> path_from_bytes(std::string_view bytes) { return std::filesystem::path(bytes); }

constexpr std::size_t kReadChunk = 65536;

Result<std::string> read_file(const std::filesystem::path& path) {
    Result<int> opened = open_regular_file(path, O_RDONLY);
    if (!opened) {
        return opened.error();
    }
    const int descriptor = opened.value();

    std::string contents;
    struct stat info {};
    // The size only saves reallocations: the file may grow or shrink meanwhile, so the loop below
    // reads until read returns 0. A file of 100000 bytes takes reads of 65536 and 34464, then one
    // of 0.
    if (::fstat(descriptor, &info) == 0 && info.st_size > 0) {
        contents.reserve(static_cast<std::size_t>(info.st_size));
    }
    // On the heap: the calling thread may run on a stack as small as GOLDEN_MIN_STACK allows.
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadChunk);
    for (;;) {
        ssize_t count = ::read(descriptor, buffer.get(), kReadChunk);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            IoError error = last_os_error();
            close_descriptor(descriptor);
            return error;
        }
        if (count == 0) {
            break;
        }
        contents.append(buffer.get(), static_cast<std::size_t>(count));
    }
    close_descriptor(descriptor);
    return contents;
}

Result<OutputFile> OutputFile::create(const std::filesystem::path& path) {
    // O_TRUNC does nothing to a pipe or a device.
    Result<int> descriptor = open_regular_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0666, posix::Streams::accepted);
    if (!descriptor) {
        return descriptor.error();
    }
    return OutputFile(descriptor.value());
}

Result<OutputFile> OutputFile::append(const std::filesystem::path& path) {
    // With O_APPEND each write lands at the current end of the file, even when another process has
    // written since.
    Result<int> descriptor = open_regular_file(path, O_WRONLY | O_CREAT | O_APPEND, 0666, posix::Streams::accepted);
    if (!descriptor) {
        return descriptor.error();
    }
    return OutputFile(descriptor.value());
}

Result<OutputFile> OutputFile::create_new(const std::filesystem::path& path, NewFile kind) {
    // O_EXCL fails on any name that exists, a link (dangling or not) or a fifo included; O_NOFOLLOW
    // says the same to a reader of this line.
    const int descriptor = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                         kind == NewFile::executable ? 0777 : 0666);
    if (descriptor < 0) {
        return last_os_error();
    }
    return OutputFile(descriptor);
}

// The source is left with -1, so one object at a time owns the descriptor.
OutputFile::OutputFile(OutputFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        close_descriptor(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

OutputFile::~OutputFile() { close_descriptor(descriptor_); }

Status OutputFile::write(std::string_view bytes) { return write_all(descriptor_, bytes); }

Status OutputFile::sync() {
    int result;
    do {
        result = ::fsync(descriptor_);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        return last_os_error();
    }
    return {};
}

// rename(2) replaces the target in one step.
Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Fails with EXDEV when the two names lie on different file systems. A symbolic link at `to`
    // is itself replaced, not followed.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return last_os_error();
    }
    return {};
}

}  // namespace golden::platform
