#include "platform/standard_streams.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <execinfo.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "platform/descriptor.posix.h"
#include "platform/utf8.h"

namespace golden::platform {

namespace {

// A standard descriptor that the process was started without gets a placeholder that fails every
// read and write as a closed one does (a path-only descriptor), so that no file or pipe opened
// later takes its number and receives what is meant for that stream.
void hold_closed_standard_descriptors() {
    for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        int placeholder = ::open("/dev/null", O_PATH | O_CLOEXEC);
        if (placeholder >= 0 && placeholder != descriptor) posix::close_descriptor(placeholder);
    }
}

}  // namespace

void prepare_standard_streams() {
    hold_closed_standard_descriptors();
    std::signal(SIGPIPE, SIG_IGN);
}

Status write_standard_output(std::string_view bytes) {
    return posix::write_all(STDOUT_FILENO, bytes);
}

Status write_standard_error(std::string_view bytes) {
    return posix::write_all(STDERR_FILENO, bytes);
}

bool standard_output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::optional<std::vector<std::string>> process_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i) {
        std::string argument(argv[i] != nullptr ? argv[i] : "");
        if (!is_valid_utf8(argument)) return std::nullopt;
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::vector<std::string> capture_backtrace() {
    constexpr int max_frames = 128;
    void* frames[max_frames];
    int count = ::backtrace(frames, max_frames);
    if (count <= 0) return {};
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count),
                                                         &std::free);
    if (!symbols) return {};
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    // Frame 0 is this function; the caller's frame comes first.
    for (int i = 1; i < count; ++i) lines.emplace_back(symbols.get()[i]);
    return lines;
}

}  // namespace golden::platform
