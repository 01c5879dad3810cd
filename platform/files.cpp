// The parts of the file functions that are the same on every platform.
#include "platform/files.h"
#include "platform/files.internal.h"

#include <string>
#include <string_view>
#include <system_error>

#include "platform/random_text.h"

namespace golden::platform {

namespace {

// Clashes need another writer choosing the same eight random characters at the same moment; this
// many in a row means something other than chance is at work.
constexpr int kMaxNameAttempts = 100;

// ".{name}.{8 random letters or digits}.tmp": hidden where dot files are, and recognisable as
// belonging to `name` should a crash leave it behind.
std::filesystem::path sibling_temporary_name(const std::filesystem::path& path) {
    const std::string random = random_text("abcdefghijklmnopqrstuvwxyz0123456789", 8);
    std::u8string name = u8".";
    name += path.filename().u8string();
    name += u8".";
    name.append(random.begin(), random.end());
    name += u8".tmp";
    return path.parent_path() / name;
}

// The file is closed on return: Windows neither renames nor removes an open file at once.
Status write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    Result<OutputFile> file = OutputFile::create_new(path);
    if (!file) {
        return file.error();
    }
    Status written = file.value().write(bytes);
    if (!written) {
        return written;
    }
    return file.value().sync();
}

Result<std::filesystem::path> write_new_sibling(const std::filesystem::path& path, std::string_view bytes) {
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        const std::filesystem::path temporary = sibling_temporary_name(path);
        const Status written = write_new_file(temporary, bytes);
        if (written) {
            return temporary;
        }
        if (written.error().kind() == ErrorKind::AlreadyExists) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return written.error();
    }
    return IoError::with_text(ErrorKind::AlreadyExists, "no free name for a temporary file");
}

}  // namespace

Status write_file(const std::filesystem::path& path, std::string_view bytes) {
    Result<OutputFile> file = OutputFile::create(path);
    if (!file) {
        return file.error();
    }
    return file.value().write(bytes);
}

Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
    Result<std::filesystem::path> temporary = write_new_sibling(path, bytes);
    if (!temporary) {
        return temporary.error();
    }
    Status replaced = replace_file(temporary.value(), path);
    if (!replaced) {
        std::error_code ignored;
        std::filesystem::remove(temporary.value(), ignored);
    }
    return replaced;
}

}  // namespace golden::platform
