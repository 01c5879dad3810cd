/*
 * Makes the benchmark baselines out of direct POSIX and Linux calls: writes to the null device,
 * process starts through posix_spawn, and a temporary tree. Both functions that start a command
 * build argv from a local vector of strings, and both reap the child before they report success.
 * The output reader hands its pipe to the shared doubling loop. The descriptor in NullDevice is
 * the one piece of state kept between calls.
 */
#include "bench/bench_system.h"

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/doubling_read.h"

extern char** environ;

namespace golden::bench {

namespace {

// The result points into `texts`, so that vector must stay alive and unchanged until the spawn
// call returns. The closing null ends argv: a program without arguments gives two entries.
std::vector<char*> argument_pointers(std::vector<std::string>& texts) {
    std::vector<char*> arguments;
    for (std::string& text : texts) {
        arguments.push_back(text.data());
    }
    arguments.push_back(nullptr);
    return arguments;
}

}  // namespace

NullDevice::NullDevice() : handle_(::open("/dev/null", O_WRONLY)) {}

NullDevice::~NullDevice() { ::close(static_cast<int>(handle_)); }

void NullDevice::write(std::string_view bytes) {
    // The result is of no interest, but the call must be made.
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
}

double peak_resident_mib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, so one division gives MiB: 51200 becomes 50.0.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::filesystem::path current_executable() { return std::filesystem::read_symlink("/proc/self/exe"); }

platform::ProcessCommand trivial_tool(const std::vector<std::string>&) { return {"/bin/true", {}, {}}; }

bool spawn_and_wait(const platform::ProcessCommand& command) {
    std::vector<std::string> texts{command.program};
    texts.insert(texts.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> arguments = argument_pointers(texts);
    pid_t child = 0;
    // posix_spawn returns the error number itself, hence the test against 0. It takes the program
    // as a path and does not search PATH.
    if (::posix_spawn(&child, command.program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit status is not looked at: a command that started and then failed still counts as
    // true.
    return true;
}

std::optional<std::size_t> read_and_keep_output(const platform::ProcessCommand& command) {
    constexpr int kPipeSize = 1 << 20;  // what run_process asks for on Linux
    std::vector<std::string> texts{command.program};
    texts.insert(texts.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> arguments = argument_pointers(texts);
    int ends[2];
    // With O_CLOEXEC neither original end survives into the child's program; the dup2 copy on
    // standard output does not carry the flag and stays open.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    ::fcntl(ends[0], F_SETPIPE_SZ, kPipeSize);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, command.program.c_str(), &actions, nullptr, arguments.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return std::nullopt;
    }
    // End of file comes only once every write end is closed, so the parent's own copy has to be
    // gone before this loop starts.
    const std::size_t size =
        read_into_doubling_buffer([&](char* buffer, std::size_t room) { return ::read(ends[0], buffer, room); });
    ::close(ends[0]);
    // Waiting comes after reading: a child with more output than the pipe holds would block on its
    // write and never exit.
    int status = 0;
    ::waitpid(child, &status, 0);
    return size;
}

namespace {

// A nonzero result stops the nftw walk and becomes its return value. FTW_DEPTH hands over a
// directory after its contents, so it is empty when its turn comes.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

}  // namespace

// mkdtemp, mkdir, one open and write, and a recursive nftw removal.
bool raw_tree(const std::filesystem::path& root, const std::string& subdirectory, std::string_view bytes) {
    std::string dir = root.string() + "/.tmpXXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) {
        return false;
    }
    // mkdir creates one level, so `subdirectory` must be a single name or have its parents in
    // place already.
    const std::string file_dir = subdirectory.empty() ? dir : dir + "/" + subdirectory;
    if (!subdirectory.empty() && ::mkdir(file_dir.c_str(), 0777) != 0) {
        return false;
    }
    const std::string file = file_dir + "/settings.json";
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written =
        descriptor >= 0 && ::write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    return written && ::nftw(dir.c_str(), remove_entry, 8, FTW_DEPTH | FTW_PHYS) == 0;
}

}  // namespace golden::bench
