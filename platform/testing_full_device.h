// A device that is always full, of a test's own: each write to it fails with "No space left on
// device", as on the system's /dev/full, but no other process shares it, removes it or puts a
// file in its place while the test writes to it.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/temp_dir.h"

namespace golden::testing_support {

// On POSIX a node of the system's full device, made in a fresh temporary directory that goes with
// the object. Making a device node takes the privilege to (root has it) on a file system that
// allows device files; without either, the path is the system's /dev/full. Windows has no such
// device: the path is empty there.
class FullDevice {
public:
    FullDevice();

    const std::filesystem::path& path() const { return path_; }

private:
    std::optional<platform::TempDir> directory_;
    std::filesystem::path path_;
};

}  // namespace golden::testing_support
