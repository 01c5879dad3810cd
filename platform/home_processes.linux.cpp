// The census through /proc: every process's environment, working directory and command line, as
// far as this user may read them.
#include "platform/home_processes.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <csignal>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/descriptor.posix.h"

namespace golden::platform {

namespace {

namespace fs = std::filesystem;

// How often the census is taken again for what the killed processes started meanwhile.
constexpr int kCensusRounds = 5;
// How long one killed process is waited for.
constexpr int kGoneWithinMilliseconds = 2000;

std::optional<std::string> read_whole(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return std::nullopt;
    }
    return bytes;
}

std::vector<std::string> split_at_nul(std::string_view bytes) {
    std::vector<std::string> parts;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\0');
        parts.emplace_back(bytes.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        bytes.remove_prefix(end + 1);
    }
    return parts;
}

bool names_folder(std::string_view path, std::string_view folder) {
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Whether the process reads the folder: a variable's value or its working directory there.
bool uses_folder(const fs::path& process, std::string_view folder) {
    if (const std::optional<std::string> environment = read_whole(process / "environ")) {
        for (const std::string& entry : split_at_nul(*environment)) {
            const std::size_t equals = entry.find('=');
            if (equals != std::string::npos && names_folder(std::string_view(entry).substr(equals + 1), folder)) {
                return true;
            }
        }
    }
    std::error_code error;
    const fs::path directory = fs::read_symlink(process / "cwd", error);
    return !error && names_folder(directory.native(), folder);
}

std::optional<std::int64_t> process_id(const fs::path& entry) {
    const std::string name = entry.filename().native();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 18) {
        return std::nullopt;
    }
    return std::stoll(name);
}

// Pinned by a descriptor first, so that the signal reaches the process that was looked at, never
// one that took its id since: the folder is checked again once it is pinned.
std::optional<FoundProcess> kill_if_in(std::int64_t id, std::string_view folder) {
    const fs::path process = fs::path("/proc") / std::to_string(id);
    const int pinned = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0));
    if (pinned < 0) {
        return std::nullopt;
    }
    std::optional<FoundProcess> found;
    if (uses_folder(process, folder)) {
        found = FoundProcess{id, split_at_nul(read_whole(process / "cmdline").value_or(""))};
        if (::syscall(SYS_pidfd_send_signal, pinned, SIGKILL, nullptr, 0) == 0) {
            pollfd gone{pinned, POLLIN, 0};
            while (::poll(&gone, 1, kGoneWithinMilliseconds) < 0 && errno == EINTR) {
            }
        }
    }
    posix::close_descriptor(pinned);
    return found;
}

}  // namespace

std::vector<FoundProcess> kill_processes_in(const fs::path& folder) {
    std::vector<FoundProcess> killed;
    const std::string folder_text = folder.lexically_normal().native();
    if (folder_text.empty() || folder_text == "/") {
        return killed;
    }
    const std::int64_t self = ::getpid();
    for (int round = 0; round < kCensusRounds; ++round) {
        bool found_any = false;
        std::error_code error;
        for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
            const std::optional<std::int64_t> id = process_id(entry->path());
            if (!id || *id == self || !uses_folder(entry->path(), folder_text)) {
                continue;
            }
            if (std::optional<FoundProcess> found = kill_if_in(*id, folder_text)) {
                killed.push_back(std::move(*found));
                found_any = true;
            }
        }
        if (!found_any) {
            break;
        }
    }
    return killed;
}

}  // namespace golden::platform
