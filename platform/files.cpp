// The parts of the file functions that are the same on every platform.
#include "platform/files.h"

namespace golden::platform {

Status write_file(const std::filesystem::path& path, std::string_view bytes) {
    Result<OutputFile> file = OutputFile::create(path);
    if (!file) return file.error();
    return file.value().write(bytes);
}

}  // namespace golden::platform
