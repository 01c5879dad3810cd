#include "platform/testing.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>

namespace golden::testing_support {

void set_env_var(std::string_view name, const std::optional<std::string>& value) {
    const std::string variable(name);
    if (value) {
        ::setenv(variable.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(variable.c_str());
    }
}

std::string_view temp_directory_variable() { return "TMPDIR"; }

bool ended_by_abort(int exit_status) { return WIFSIGNALED(exit_status) && WTERMSIG(exit_status) == SIGABRT; }

void send_standard_output_to_standard_error() {
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

RedirectedStandardOutput::RedirectedStandardOutput(const std::filesystem::path& target) : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int descriptor = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(descriptor, STDOUT_FILENO);
    ::close(descriptor);
}

RedirectedStandardOutput::~RedirectedStandardOutput() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
}

}  // namespace golden::testing_support
