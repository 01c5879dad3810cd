/*
 * Builds the path from getenv's bytes, copying them out of storage that a later environment change
 * may overwrite.
 */
#include "vell/environment_path.h"

#include <cstdlib>

std::optional<std::filesystem::path> environment_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}
