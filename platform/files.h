// Whole-file reads and writes, and an unbuffered output file, with errors as values.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace golden::platform {

// Paths cross process boundaries (arguments, environment, files) as UTF-8 on every platform; a
// plain std::string would be read in the system's narrow code page on Windows.
inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The path that bytes from the environment name: on POSIX any bytes, as they are; on Windows
// only valid UTF-8 names a path.
std::optional<std::filesystem::path> path_from_bytes(std::string_view bytes);

// Reads a regular file whole; anything else under the name (a fifo, a device) is refused at once
// ("not a regular file"), never waited on.
Result<std::string> read_file(const std::filesystem::path& path);
// Creates or truncates the file and writes `bytes` whole.
Status write_file(const std::filesystem::path& path, std::string_view bytes);

// Replaces the file at `path` with `bytes` in one step: a reader sees the old contents or the new,
// never a mix, even when the process dies half-way. The bytes go to a fresh file beside the target
// (same directory, so the rename below stays on one file system), are flushed to disk and renamed
// over it. On failure that file is removed again and the target is left as it was. Until the rename
// the file is in the register of live resources: a run that ends before its cases do removes it.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Whether a file made new may be run as a program (on POSIX: execute permission, as the umask lets).
enum class NewFile { plain, executable };

// A file opened for writing; every write goes straight to the OS, no buffering. Only a regular file
// or a stream that opens at once (a null or full device, a terminal, a pipe with a reader) is ever
// opened: a fifo that nobody reads, or a socket, under the name is refused at once ("not a regular
// file"), never waited on.
class OutputFile {
public:
    // Creates the file, truncating one that exists.
    static Result<OutputFile> create(const std::filesystem::path& path);
    // Opens the file for appending, creating it when it is absent.
    static Result<OutputFile> append(const std::filesystem::path& path);
    // Creates the file only when nothing exists under that name, not even a link or a fifo;
    // AlreadyExists otherwise. Never writes through a link: for places another program controls.
    static Result<OutputFile> create_new(const std::filesystem::path& path, NewFile kind = NewFile::plain);

    OutputFile(OutputFile&&) noexcept;
    OutputFile& operator=(OutputFile&&) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    Status write(std::string_view bytes);
    // Waits until what was written has reached the storage device.
    Status sync();

private:
    explicit OutputFile(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
};

}  // namespace golden::platform
