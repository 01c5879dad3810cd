// The census through /proc: the environment, working directory and command line of each of this
// process's descendants, found through the lists of children that /proc keeps.
#include "platform/home_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <optional>
#include <string>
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

// The whole of a file, read with the system's own calls into `room`, which only grows, so that
// it is filled once and kept from one process to the next: the census reads a file of every
// process on the machine each time. Empty when the file cannot be read.
std::optional<std::string_view> read_whole(int directory, const char* name, std::string& room) {
    const int file = ::openat(directory, name, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return std::nullopt;
    }
    constexpr std::size_t kFirstRoom = 16384;
    room.resize(std::max(room.size(), kFirstRoom));
    std::size_t used = 0;
    ssize_t count = 0;
    do {
        if (used == room.size()) {
            room.resize(room.size() * 2);
        }
        count = ::read(file, room.data() + used, room.size() - used);
        if (count > 0) {
            used += static_cast<std::size_t>(count);
        }
    } while (count > 0 || (count < 0 && errno == EINTR));
    posix::close_descriptor(file);
    if (count < 0) {
        return std::nullopt;
    }
    return std::string_view(room.data(), used);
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

// The ways a process holds the folder: a variable set by a run holds the path as the run was
// given it ("/tmp//home", "/tmp/./home"), a working directory reads as the system resolves it
// (through any symbolic link, with no "." or doubled separator). Neither ends in a separator.
class FolderSpellings {
public:
    explicit FolderSpellings(const fs::path& folder)
        : folder_(folder),
          given_(without_trailing_separators(folder.native())),
          normal_(without_trailing_separators(folder.lexically_normal().native())) {}

    const std::string& given() const { return given_; }
    const std::string& normal() const { return normal_; }

    // Resolved on first use: most censuses find no process to look at.
    const std::string& resolved() {
        if (!resolved_) {
            std::error_code error;
            resolved_ = without_trailing_separators(fs::canonical(folder_, error).native());
            // A folder gone or unreachable has no resolved path; one that resolves to the root
            // names no folder of its own.
            if (error || resolved_->empty()) {
                resolved_ = normal_;
            }
        }
        return *resolved_;
    }

private:
    static std::string without_trailing_separators(std::string path) {
        while (!path.empty() && path.back() == '/') {
            path.pop_back();
        }
        return path;
    }

    fs::path folder_;
    std::string given_;
    std::string normal_;
    std::optional<std::string> resolved_;
};

// Whether a variable's value in the NUL-separated `environment` names the folder or a path inside it.
bool environment_names(std::string_view environment, std::string_view folder) {
    // Most processes hold no such text at all: one search decides for them.
    if (folder.empty() || environment.find(folder) == std::string_view::npos) {
        return false;
    }
    while (!environment.empty()) {
        const std::size_t end = environment.find('\0');
        const std::string_view entry = environment.substr(0, end);
        const std::size_t equals = entry.find('=');
        if (equals != std::string_view::npos && names_folder(entry.substr(equals + 1), folder)) {
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        environment.remove_prefix(end + 1);
    }
    return false;
}

// Whether the process /proc/{id} reads the folder: a variable's value or its working directory
// there. `scratch` is the room the environment is read into. Paths are taken from the open /proc, one call each:
// the census looks at every process on the machine, most of them kernel threads.
bool uses_folder(int proc, std::string_view id, FolderSpellings& folder, std::string& scratch) {
    const std::string prefix = std::string(id) + "/";
    if (const std::optional<std::string_view> environment = read_whole(proc, (prefix + "environ").c_str(), scratch)) {
        if (environment_names(*environment, folder.given()) ||
            (folder.normal() != folder.given() && environment_names(*environment, folder.normal()))) {
            return true;
        }
    } else if (errno == ESRCH) {
        // No memory of its own: a kernel thread, or a process that has ended, and neither has a
        // working directory.
        return false;
    }
    std::array<char, PATH_MAX> directory{};
    const ssize_t length = ::readlinkat(proc, (prefix + "cwd").c_str(), directory.data(), directory.size());
    return length > 0 && static_cast<std::size_t>(length) < directory.size() &&
           names_folder(std::string_view(directory.data(), static_cast<std::size_t>(length)), folder.resolved());
}

std::optional<std::int64_t> process_id(std::string_view name) {
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 18) {
        return std::nullopt;
    }
    std::int64_t id = 0;
    for (const char digit : name) {
        id = id * 10 + (digit - '0');
    }
    return id;
}

// Appends the ids in a text of decimal ids separated by spaces, as /proc lists children, that
// `ids` does not hold yet: an id taken again while the census runs is looked at once.
void append_ids(std::string_view text, std::vector<std::int64_t>& ids) {
    std::int64_t id = -1;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            id = (id < 0 ? 0 : id * 10) + (c - '0');
            continue;
        }
        if (id >= 0 && std::ranges::find(ids, id) == ids.end()) {
            ids.push_back(id);
        }
        id = -1;
    }
    if (id >= 0 && std::ranges::find(ids, id) == ids.end()) {
        ids.push_back(id);
    }
}

// The kernel's own threads, which use no folder: the children of the kernel's thread maker, read
// from its /proc entry in one go instead of one look each. Its id is 2 and its parent's 0 only
// when this process sees the whole machine; in a process namespace of its own there are none to
// see, and this is empty. A thread that ends while the census runs may leave its id to a new
// process; one started from a process in the folder is found by the next round, which the kill of
// its starter brings about.
std::vector<std::int64_t> kernel_threads(int proc, std::string& scratch) {
    std::vector<std::int64_t> ids;
    const std::optional<std::string_view> maker = read_whole(proc, "2/stat", scratch);
    if (!maker || !maker->starts_with("2 (kthreadd) S 0 ")) {
        return ids;
    }
    append_ids(read_whole(proc, "2/task/2/children", scratch).value_or(""), ids);
    std::ranges::sort(ids);
    return ids;
}

// Appends the children of every thread of process `id`; a process that has ended has none.
void append_children(int proc, std::int64_t id, std::vector<std::int64_t>& ids, std::string& scratch) {
    const std::string tasks = std::to_string(id) + "/task";
    const int tasks_fd = ::openat(proc, tasks.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks_fd < 0) {
        return;
    }
    DIR* threads = ::fdopendir(tasks_fd);
    if (threads == nullptr) {
        posix::close_descriptor(tasks_fd);
        return;
    }
    // Each list is opened from the open task folder: a path from /proc would be looked up anew
    // through the process's entry each time.
    while (const dirent* thread = ::readdir(threads)) {
        if (thread->d_name[0] != '.') {
            const std::string children = std::string(thread->d_name) + "/children";
            append_ids(read_whole(::dirfd(threads), children.c_str(), scratch).value_or(""), ids);
        }
    }
    ::closedir(threads);
}

// Every process this one started and what they started in turn, whatever group or session they
// moved to: this process adopts their orphans (process.posix.internal.h), so none leaves the
// tree. Nothing when the kernel keeps no lists of children.
std::optional<std::vector<std::int64_t>> descendants(int proc, std::string& scratch) {
    const std::int64_t self = ::getpid();
    // The calling thread is alive: its list is missing only from a kernel that keeps none.
    const std::string own_list = std::to_string(self) + "/task/" + std::to_string(::gettid()) + "/children";
    if (::faccessat(proc, own_list.c_str(), F_OK, 0) != 0) {
        return std::nullopt;
    }
    std::vector<std::int64_t> ids;
    append_children(proc, self, ids, scratch);
    for (std::size_t next = 0; next < ids.size(); ++next) {
        append_children(proc, ids[next], ids, scratch);
    }
    return ids;
}

// Every process on the machine but the kernel's threads and this one.
std::vector<std::int64_t> all_processes(int proc, std::string& scratch) {
    std::vector<std::int64_t> ids;
    // A listing of its own: one that shared the offset of `proc` would find nothing in a later round.
    const int listing = ::openat(proc, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* processes = listing < 0 ? nullptr : ::fdopendir(listing);
    if (processes == nullptr) {
        if (listing >= 0) {
            posix::close_descriptor(listing);
        }
        return ids;
    }
    const std::vector<std::int64_t> kernel = kernel_threads(proc, scratch);
    const std::int64_t self = ::getpid();
    while (const dirent* entry = ::readdir(processes)) {
        const std::optional<std::int64_t> id = process_id(entry->d_name);
        if (id && *id != self && !std::ranges::binary_search(kernel, *id)) {
            ids.push_back(*id);
        }
    }
    ::closedir(processes);
    return ids;
}

// Pinned by a descriptor first, so that the signal reaches the process that was looked at, never
// one that took its id since: the folder is checked again once it is pinned.
std::optional<FoundProcess> kill_if_in(int proc, std::int64_t id, FolderSpellings& folder, std::string& scratch) {
    const int pinned = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0));
    if (pinned < 0) {
        return std::nullopt;
    }
    std::optional<FoundProcess> found;
    const std::string name = std::to_string(id);
    if (uses_folder(proc, name, folder, scratch)) {
        found = FoundProcess{id, split_at_nul(read_whole(proc, (name + "/cmdline").c_str(), scratch).value_or(""))};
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
    FolderSpellings spellings(folder);
    // The root, or no path at all: every process would be in it.
    if (spellings.normal().empty()) {
        return killed;
    }
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) {
        return killed;
    }
    std::string scratch;
    for (int round = 0; round < kCensusRounds; ++round) {
        bool found_any = false;
        std::optional<std::vector<std::int64_t>> ids = descendants(proc, scratch);
        if (!ids) {
            ids = all_processes(proc, scratch);
        }
        for (const std::int64_t id : *ids) {
            if (!uses_folder(proc, std::to_string(id), spellings, scratch)) {
                continue;
            }
            if (std::optional<FoundProcess> found = kill_if_in(proc, id, spellings, scratch)) {
                killed.push_back(std::move(*found));
                found_any = true;
            }
        }
        if (!found_any) {
            break;
        }
    }
    posix::close_descriptor(proc);
    return killed;
}

}  // namespace golden::platform
