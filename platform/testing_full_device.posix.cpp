/*
 * Makes a device node in a fresh directory, tries it with a one-byte write, and falls back to the
 * system's device if either step fails.
 */
#include "platform/testing_full_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace golden::testing_support {

namespace {

// The full device's numbers on Linux.
constexpr unsigned kMemoryDevices = 1;
constexpr unsigned kFull = 7;

// A node on a file system mounted without device files does not open.
bool is_always_full(const std::filesystem::path& device) {
    const int descriptor = ::open(device.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const char byte = 0;
    // A write that fails for another reason, say EIO, does not count as full. errno is read here,
    // before close can change it.
    const bool full = ::write(descriptor, &byte, 1) < 0 && errno == ENOSPC;
    ::close(descriptor);
    return full;
}

}  // namespace

FullDevice::FullDevice() {
    platform::Result<platform::TempDir> directory = platform::TempDir::create();
    if (!directory) {
        throw std::runtime_error("no directory for a full device: " + directory.error().diagnostic());
    }
    directory_.emplace(std::move(directory).value());
    path_ = directory_->path() / "full";
    // mknod can succeed where opening the node fails, so its success alone is not enough.
    if (::mknod(path_.c_str(), S_IFCHR | 0666, makedev(kMemoryDevices, kFull)) != 0 || !is_always_full(path_)) {
        path_ = "/dev/full";
    }
}

}  // namespace golden::testing_support
