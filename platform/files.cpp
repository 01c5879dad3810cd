// The parts of the file functions that are the same on every platform.
#include "platform/files.h"

#include <random>
#include <string_view>
#include <system_error>

namespace golden::platform {

namespace {

// Clashes need another writer choosing the same eight random characters at the same moment; this
// many in a row means something other than chance is at work.
constexpr int max_name_attempts = 100;

// ".{name}.{8 random letters or digits}.tmp": hidden where dot files are, and recognisable as
// belonging to `name` should a crash leave it behind.
std::filesystem::path sibling_temporary_name(const std::filesystem::path& path) {
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::u8string suffix = u8".";
    for (int i = 0; i < 8; ++i) suffix += static_cast<char8_t>(alphabet[pick(generator)]);
    suffix += u8".tmp";
    return path.parent_path() / (u8"." + path.filename().u8string() + suffix);
}

// The file is closed on return: Windows neither renames nor removes an open file at once.
Status write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    Result<OutputFile> file = OutputFile::create_new(path);
    if (!file) return file.error();
    Status written = file.value().write(bytes);
    if (!written) return written;
    return file.value().sync();
}

Result<std::filesystem::path> write_new_sibling(const std::filesystem::path& path, std::string_view bytes) {
    for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
        const std::filesystem::path temporary = sibling_temporary_name(path);
        const Status written = write_new_file(temporary, bytes);
        if (written) return temporary;
        if (written.error().kind() == ErrorKind::AlreadyExists) continue;
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return written.error();
    }
    return IoError::with_text(ErrorKind::AlreadyExists, "no free name for a temporary file");
}

}  // namespace

Status write_file(const std::filesystem::path& path, std::string_view bytes) {
    Result<OutputFile> file = OutputFile::create(path);
    if (!file) return file.error();
    return file.value().write(bytes);
}

Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
    Result<std::filesystem::path> temporary = write_new_sibling(path, bytes);
    if (!temporary) return temporary.error();
    Status replaced = replace_file(temporary.value(), path);
    if (!replaced) {
        std::error_code ignored;
        std::filesystem::remove(temporary.value(), ignored);
    }
    return replaced;
}

}  // namespace golden::platform
