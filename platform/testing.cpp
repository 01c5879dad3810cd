/*
 * Scoped objects change the environment and undo it on destruction; free functions make and count
 * what tests compare.
 */
#include "platform/testing.h"

#include <iterator>
#include <utility>

#include "platform/env.h"

namespace golden::testing_support {

ScopedVariable::ScopedVariable(std::string name, const std::string& value)
    : name_(std::move(name)), previous_(platform::env_var(name_)) {
    set_env_var(name_, value);
}

ScopedVariable::~ScopedVariable() { set_env_var(name_, previous_); }

// Members are destroyed in reverse order, so the variable is restored before the directory goes.
ScopedTemporaryDirectory::ScopedTemporaryDirectory()
    : directory_(platform::TempDir::create().value()),
      variable_(std::string(temp_directory_variable()), directory_.path().string()) {}

std::string patterned_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        // Without the shifts the bytes would repeat every 256; with them byte 0 is 7 and byte 256
        // is 38.
        bytes[i] = static_cast<char>((i ^ (i >> 8) ^ (i >> 16) ^ (i >> 24)) * 31 + 7);
    }
    return bytes;
}

std::size_t entry_count(const std::filesystem::path& directory) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()));
}

}  // namespace golden::testing_support
