// The parts of the file functions that are the same on every platform.
#include "platform/files.h"
#include "platform/files.internal.h"

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/live_resources.h"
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

// The file is registered as a live resource before it exists, so that a run which ends while the
// bytes are written removes it; the caller takes it off the register. The file is closed on return:
// Windows neither renames nor removes an open file at once.
Status write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    std::optional<Result<OutputFile>> file;
    live_resources().create_path(path, [&] {
        file = OutputFile::create_new(path);
        return file->ok();
    });
    if (!file->ok()) {
        return file->error();
    }
    Status written = file->value().write(bytes);
    if (!written) {
        return written;
    }
    return file->value().sync();
}

void remove_temporary(const std::filesystem::path& temporary) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    live_resources().remove_path(temporary);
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
        remove_temporary(temporary);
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
    if (replaced) {
        live_resources().remove_path(temporary.value());
    } else {
        remove_temporary(temporary.value());
    }
    return replaced;
}

}  // namespace golden::platform
