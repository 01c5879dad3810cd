#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "platform/descriptor.posix.h"

namespace golden::platform {

namespace {

// A standard descriptor that the process was started without gets a placeholder that fails every
// read and write as a closed one does (a path-only descriptor), so that no file or pipe opened
// later takes its number and receives what is meant for that stream.
void hold_closed_standard_descriptors() {
    for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        int placeholder = ::open("/dev/null", O_PATH | O_CLOEXEC);
        if (placeholder >= 0 && placeholder != descriptor) {
            posix::close_descriptor(placeholder);
        }
    }
}

}  // namespace

void prepare_standard_streams() {
    hold_closed_standard_descriptors();
    std::signal(SIGPIPE, SIG_IGN);
}

Status write_standard_output(std::string_view bytes) { return posix::write_all(STDOUT_FILENO, bytes); }

Status write_standard_error(std::string_view bytes) { return posix::write_all(STDERR_FILENO, bytes); }

bool standard_output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace golden::platform
