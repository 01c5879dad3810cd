#include "platform/files.h"
#include "platform/files.internal.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/files.windows.internal.h"
#include "platform/utf8.h"
#include "platform/windows_api.windows.h"

namespace golden::platform {

namespace {

// OutputFile keeps its handle in an int: kernel handles fit in 32 bits by the system's own rule,
// and INVALID_HANDLE_VALUE maps to -1, the class's "no file".
int to_descriptor(HANDLE handle) { return ::HandleToLong(handle); }
// Sign extension makes the round trip exact: -1 becomes INVALID_HANDLE_VALUE again, which
// close_handle relies on.
HANDLE to_handle(int descriptor) { return ::LongToHandle(descriptor); }

// Lets others read, write, rename or delete the file while it is open here, as POSIX does by
// default. Without these flags their opens would fail with a sharing violation.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The test matters for a moved-from OutputFile, whose destructor still runs.
void close_handle(HANDLE handle) {
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
    }
}

// Loops until the whole buffer is written, since one WriteFile call may take less than it was
// offered.
Status write_all(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so larger buffers are split: 3 GiB goes out in three
        // chunks of 1 GiB when each call writes all it is given.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
            return last_os_error();
        }
        // A call that succeeds but writes nothing would otherwise repeat forever.
        if (written == 0) {
            return IoError::with_text(ErrorKind::WriteZero, "failed to write whole buffer");
        }
        bytes.remove_prefix(written);
    }
    return {};
}

}  // namespace

Result<HANDLE> windows::open_regular_file(const std::filesystem::path& path, DWORD access, DWORD disposition,
                                          Streams streams, DWORD flags, bool* existed) {
    HANDLE file = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return last_os_error();
    }
    if (existed != nullptr) {
        *existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    }
    const DWORD type = ::GetFileType(file);
    const bool stream = type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
    if (type != FILE_TYPE_DISK && !(streams == Streams::accepted && stream)) {
        close_handle(file);
        return not_a_regular_file();
    }
    return file;
}

// Windows paths are wide text, so the bytes have to be valid UTF-8 before they can be converted;
// other input gives nullopt.
std::optional<std::filesystem::path> path_from_bytes(std::string_view bytes) {
    if (!is_valid_utf8(bytes)) {
        return std::nullopt;
    }
    return path_from_utf8(bytes);
}

constexpr std::size_t kReadChunk = 65536;

Result<std::string> read_file(const std::filesystem::path& path) {
    Result<HANDLE> opened = windows::open_regular_file(path, GENERIC_READ, OPEN_EXISTING);
    if (!opened) {
        return opened.error();
    }
    HANDLE file = opened.value();

    std::string contents;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        contents.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    // On the heap: the calling thread may run on a stack as small as GOLDEN_MIN_STACK allows.
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadChunk);
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(file, buffer.get(), static_cast<DWORD>(kReadChunk), &count, nullptr)) {
            // A pipe whose writer has gone reports its end this way.
            if (::GetLastError() == ERROR_BROKEN_PIPE) {
                break;
            }
            IoError error = last_os_error();
            close_handle(file);
            return error;
        }
        if (count == 0) {
            break;
        }
        contents.append(buffer.get(), count);
    }
    close_handle(file);
    return contents;
}

Result<OutputFile> OutputFile::create(const std::filesystem::path& path) {
    Result<HANDLE> file = windows::open_regular_file(path, GENERIC_WRITE, CREATE_ALWAYS, windows::Streams::accepted);
    if (!file) {
        return file.error();
    }
    return OutputFile(to_descriptor(file.value()));
}

Result<OutputFile> OutputFile::append(const std::filesystem::path& path) {
    Result<HANDLE> file = windows::open_regular_file(path, FILE_APPEND_DATA, OPEN_ALWAYS, windows::Streams::accepted);
    if (!file) {
        return file.error();
    }
    return OutputFile(to_descriptor(file.value()));
}

// CREATE_NEW fails on any name that exists; FILE_FLAG_OPEN_REPARSE_POINT keeps a link under the
// name from being followed. Windows has no execute permission to give.
Result<OutputFile> OutputFile::create_new(const std::filesystem::path& path, NewFile /*kind*/) {
    Result<HANDLE> file = windows::open_regular_file(path, GENERIC_WRITE, CREATE_NEW, windows::Streams::refused,
                                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file) {
        return file.error();
    }
    return OutputFile(to_descriptor(file.value()));
}

OutputFile::OutputFile(OutputFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    // A self-move would otherwise close the handle that the object goes on holding.
    if (this != &other) {
        close_handle(to_handle(descriptor_));
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

OutputFile::~OutputFile() { close_handle(to_handle(descriptor_)); }

Status OutputFile::write(std::string_view bytes) { return write_all(to_handle(descriptor_), bytes); }

Status OutputFile::sync() {
    // FlushFileBuffers needs write access, which both factories request.
    if (!::FlushFileBuffers(to_handle(descriptor_))) {
        return last_os_error();
    }
    return {};
}

// A plain rename refuses an existing target; REPLACE_EXISTING swaps it in one step, and
// WRITE_THROUGH returns only once the rename is on disk.
Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails instead of turning into
    // a copy that is not a single step.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return last_os_error();
    }
    return {};
}

}  // namespace golden::platform
