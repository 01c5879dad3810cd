// Whole-file reads and an unbuffered output file, with errors as values.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace golden::platform {

Result<std::string> read_file(const std::filesystem::path& path);
// Creates or truncates the file and writes `bytes` whole.
Status write_file(const std::filesystem::path& path, std::string_view bytes);

// A file opened for writing; every write goes straight to the OS, no buffering.
class OutputFile {
public:
    // Creates the file, truncating one that exists.
    static Result<OutputFile> create(const std::filesystem::path& path);

    OutputFile(OutputFile&&) noexcept;
    OutputFile& operator=(OutputFile&&) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    Status write(std::string_view bytes);

private:
    explicit OutputFile(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
};

}  // namespace golden::platform
