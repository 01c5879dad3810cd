/*
 * Changes process-wide state through POSIX calls: the environment, descriptor 1 and detached
 * children. Redirection works on the descriptor beneath stdout, so each switch flushes the C
 * buffer first; otherwise text printed before the switch would land in the new target.
 */
#include "platform/testing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace golden::testing_support {

void set_env_var(std::string_view name, const std::optional<std::string>& value) {
    const std::string variable(name);
    // An empty string still sets the variable; only nullopt removes it.
    if (value) {
        ::setenv(variable.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(variable.c_str());
    }
}

std::string_view temp_directory_variable() { return "TMPDIR"; }

bool start_detached(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings of `words`, so `words` must be complete before this loop and
    // outlive the spawn.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // The standard streams go nowhere, so that the starter's output pipes end when the starter does.
    posix_spawn_file_actions_t streams;
    ::posix_spawn_file_actions_init(&streams);
    for (const int descriptor : {0, 1, 2}) {
        ::posix_spawn_file_actions_addopen(&streams, descriptor, "/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    pid_t child = 0;
    // posix_spawn does not search PATH, so `program` must be a path. The child is never waited for
    // here.
    const bool started = ::posix_spawn(&child, program.c_str(), &streams, nullptr, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&streams);
    return started;
}

// Expects the raw status from waitpid, not a decoded exit code: a plain exit(6) does not match.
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
    // Text still buffered belongs to the target file, so it is flushed before the saved descriptor
    // returns.
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
}

}  // namespace golden::testing_support
