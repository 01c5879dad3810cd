// fake_vell: a tool whose behaviour the end-to-end tests script through environment variables, so
// that every way a real tool can misbehave is easy to provoke.
//
//   FAKE_VELL_ECHO_STDIN  "stdout" or "stderr": copy standard input there first
//   FAKE_VELL_BIG_BYTES   this many bytes to each stream, alternating in 64 KiB chunks
//   FAKE_VELL_STDOUT      then this text to standard output; FAKE_VELL_STDERR likewise to standard
//                         error (escapes: \n \r \t \\ \xHH)
//   FAKE_VELL_MARKER      "file" or "dir": make $TUK_HOME/vellery/{second argument}/ready as that
//   FAKE_VELL_LOG         append one line to this file: the command line and the sandbox variables,
//                         tab-separated, then the settings file and the home's entries
//   FAKE_VELL_ENV_LOG     append the whole environment to this file, one NAME=value line each
//   FAKE_VELL_PARENT_LOG  append the parent process's arguments to this file, each followed by a
//                         NUL byte, then a newline: for the shell form, the exact line bash was given
//   FAKE_VELL_LIST_FDS    append one line to this file, before anything else: the first argument, a
//                         tab, then every open descriptor as "{number}:{target}", blank-separated
//   FAKE_VELL_LOCK_DIR    make $HOME/{value}/file, then take write permission off $HOME/{value}
//   FAKE_VELL_LOCK_PARENT "1": take write permission off the directory holding $HOME
//   FAKE_VELL_REMOVE      remove this file
//   FAKE_VELL_HOME_LINK   "{name}={target}": make $HOME/{name} a symbolic link to {target}
//   FAKE_VELL_HOME_FIFO   make $HOME/{value} a fifo
//   FAKE_VELL_BACKGROUND_MS  leave a background process holding the standard streams open: it
//                         sleeps this long, writes FAKE_VELL_BACKGROUND_STDOUT (escapes as above)
//                         to standard output and exits, while this process goes on to exit at once
//   FAKE_VELL_BACKGROUND_PID_FILE  write the background process's id to this file
//   FAKE_VELL_DAEMON_PID_FILE  leave a daemon: a process that leaves this one's process group and
//                         session (setsid), closes the standard streams, writes its id to this
//                         file and sleeps for a minute; this process goes on once the file is there
//   FAKE_VELL_SIGNAL_PARENT  send this signal (its number) to the parent process, then go on
//   FAKE_VELL_PID_DIR     before anything else, make an empty file named by this process's id here
//   FAKE_VELL_WAIT_FOR    then wait until this path exists
//   FAKE_VELL_HANG_ON     when the first argument is this word, never exit (until a signal)
//   FAKE_VELL_HANG_UNLESS unless the first argument is this word, never exit (until a signal)
//   FAKE_VELL_SIGNAL      end by this signal (its number) instead of exiting; any other text: SIGKILL
//   FAKE_VELL_EXIT        the exit code (default 0)

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string unescape(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char code = text[++i];
        if (code == 'n') {
            bytes += '\n';
        } else if (code == 'r') {
            bytes += '\r';
        } else if (code == 't') {
            bytes += '\t';
        } else if (code == 'x' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            bytes += code;
        }
    }
    return bytes;
}

std::string read_standard_input() {
    std::string input;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
        input.append(buffer, n);
    }
    return input;
}

void write(std::FILE* stream, std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

void write_big(std::size_t count) {
    const std::string chunk(64 * 1024, 'x');
    for (std::size_t left = count; left > 0;) {
        const std::string_view piece(chunk.data(), std::min(left, chunk.size()));
        write(stdout, piece);
        write(stderr, piece);
        left -= piece.size();
    }
}

void make_marker(const std::string& kind, const std::string& id) {
    const fs::path ready = fs::path(env("TUK_HOME")) / "vellery" / id / "ready";
    fs::create_directories(ready.parent_path());
    if (kind == "dir") {
        fs::create_directory(ready);
    } else {
        std::ofstream(ready) << "ready\n";
    }
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void log_invocation(const std::string& log_path, int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        line += (i > 0 ? " " : "") + std::string(argv[i]);
    }
    for (const char* name : {"HOME", "USERPROFILE", "TUK_HOME", "VELL", "LIVE"}) {
        line += "\t" + env(name);
    }
    const fs::path home = env("HOME");
    line += "\t" + file_text(home / ".claude" / "settings.json") + "\t";
    std::error_code error;
    for (fs::recursive_directory_iterator it(home, error), end; !error && it != end; it.increment(error)) {
        line += fs::relative(it->path(), home).generic_string() + " ";
    }
    std::ofstream(log_path, std::ios::app) << line << '\n';
}

void log_environment(const std::string& log_path) {
    std::ofstream log(log_path, std::ios::app | std::ios::binary);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        log << *entry << '\n';
    }
}

void log_parent_arguments(const std::string& log_path) {
    const std::string arguments = file_text(fs::path("/proc") / std::to_string(::getppid()) / "cmdline");
    std::ofstream(log_path, std::ios::app | std::ios::binary) << arguments << '\n';
}

// Lists the descriptors open right now, leaving out the one that reads the listing itself.
void list_descriptors(const std::string& log_path, int argc, char** argv) {
    std::vector<int> numbers;
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing != nullptr) {
        for (const dirent* entry; (entry = ::readdir(listing)) != nullptr;) {
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(listing)) {
                numbers.push_back(std::atoi(entry->d_name));
            }
        }
        ::closedir(listing);
    }
    std::sort(numbers.begin(), numbers.end());
    std::string line = argc > 1 ? argv[1] : "";
    line += '\t';
    for (const int number : numbers) {
        std::error_code error;
        const fs::path target = fs::read_symlink(fs::path("/proc/self/fd") / std::to_string(number), error);
        line += std::to_string(number) + ":" + target.string() + " ";
    }
    std::ofstream(log_path, std::ios::app) << line << '\n';
}

void take_write_permission_off(const fs::path& directory) { ::chmod(directory.c_str(), S_IRUSR | S_IXUSR); }

void lock_directory(const std::string& name) {
    const fs::path locked = fs::path(env("HOME")) / name;
    fs::create_directories(locked);
    std::ofstream(locked / "file") << "locked\n";
    take_write_permission_off(locked);
}

// The child keeps this process's standard streams, so whoever reads them sees end of file only
// when it is gone too.
void leave_background_process(const std::string& milliseconds) {
    if (const pid_t background = ::fork(); background != 0) {
        if (const std::string pid_file = env("FAKE_VELL_BACKGROUND_PID_FILE"); !pid_file.empty()) {
            std::ofstream(pid_file) << background << '\n';
        }
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(milliseconds)));
    write(stdout, unescape(env("FAKE_VELL_BACKGROUND_STDOUT")));
    std::_Exit(0);
}

// Forked twice, so that the daemon is no child of the tool, as a real one detaches; the id file is
// written under another name and renamed, so that a reader never sees half of it.
void leave_daemon(const std::string& pid_file) {
    const pid_t first = ::fork();
    if (first != 0) {
        if (first > 0) {
            ::waitpid(first, nullptr, 0);
            while (!fs::exists(pid_file)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return;
    }
    ::setsid();
    if (::fork() != 0) {
        std::_Exit(0);
    }
    for (int stream = 0; stream <= 2; ++stream) {
        ::close(stream);
    }
    const std::string written = pid_file + ".part";
    std::ofstream(written) << ::getpid() << '\n';
    fs::rename(written, pid_file);
    std::this_thread::sleep_for(std::chrono::minutes(1));
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::string dir = env("FAKE_VELL_PID_DIR"); !dir.empty()) {
        std::ofstream(fs::path(dir) / std::to_string(::getpid()));
    }
    if (const std::string path = env("FAKE_VELL_WAIT_FOR"); !path.empty()) {
        while (!fs::exists(path)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (const std::string log = env("FAKE_VELL_LIST_FDS"); !log.empty()) {
        list_descriptors(log, argc, argv);
    }
    if (const std::string log = env("FAKE_VELL_LOG"); !log.empty()) {
        log_invocation(log, argc, argv);
    }
    if (const std::string log = env("FAKE_VELL_ENV_LOG"); !log.empty()) {
        log_environment(log);
    }
    if (const std::string log = env("FAKE_VELL_PARENT_LOG"); !log.empty()) {
        log_parent_arguments(log);
    }
    if (const std::string target = env("FAKE_VELL_ECHO_STDIN"); !target.empty()) {
        write(target == "stderr" ? stderr : stdout, read_standard_input());
    }
    if (const std::string big = env("FAKE_VELL_BIG_BYTES"); !big.empty()) {
        write_big(std::stoull(big));
    }
    write(stdout, unescape(env("FAKE_VELL_STDOUT")));
    write(stderr, unescape(env("FAKE_VELL_STDERR")));
    if (const std::string marker = env("FAKE_VELL_MARKER"); !marker.empty() && argc > 2) {
        make_marker(marker, argv[2]);
    }
    if (const std::string name = env("FAKE_VELL_LOCK_DIR"); !name.empty()) {
        lock_directory(name);
    }
    if (env("FAKE_VELL_LOCK_PARENT") == "1") {
        take_write_permission_off(fs::path(env("HOME")).parent_path());
    }
    if (const std::string path = env("FAKE_VELL_REMOVE"); !path.empty()) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    if (const std::string link = env("FAKE_VELL_HOME_LINK"); !link.empty()) {
        const std::size_t equals = link.find('=');
        fs::create_symlink(link.substr(equals + 1), fs::path(env("HOME")) / link.substr(0, equals));
    }
    if (const std::string name = env("FAKE_VELL_HOME_FIFO"); !name.empty()) {
        ::mkfifo((fs::path(env("HOME")) / name).c_str(), 0600);
    }
    if (const std::string pid_file = env("FAKE_VELL_DAEMON_PID_FILE"); !pid_file.empty()) {
        leave_daemon(pid_file);
    }
    if (const std::string signal = env("FAKE_VELL_SIGNAL_PARENT"); !signal.empty()) {
        ::kill(::getppid(), std::atoi(signal.c_str()));
    }
    if (const std::string milliseconds = env("FAKE_VELL_BACKGROUND_MS"); !milliseconds.empty()) {
        leave_background_process(milliseconds);
    }
    const std::string hang_on = env("FAKE_VELL_HANG_ON");
    const std::string hang_unless = env("FAKE_VELL_HANG_UNLESS");
    const std::string first = argc > 1 ? argv[1] : "";
    if ((!hang_on.empty() && hang_on == first) || (!hang_unless.empty() && hang_unless != first)) {
        for (;;) {
            ::pause();
        }
    }
    if (const std::string signal = env("FAKE_VELL_SIGNAL"); !signal.empty()) {
        const int number = std::atoi(signal.c_str());
        std::raise(number > 0 ? number : SIGKILL);
        std::raise(SIGKILL);  // for a signal that this process ignores
    }
    const std::string code = env("FAKE_VELL_EXIT");
    return code.empty() ? 0 : std::atoi(code.c_str());
}
