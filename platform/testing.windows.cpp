#include "platform/testing.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/windows_api.windows.h"
#include "platform/windows_command_line.windows.h"

namespace golden::testing_support {

namespace {

// The product writes to the system's standard handle, the C library to its descriptor: both must
// follow a change of descriptor 1.
void standard_output_handle_follows_descriptor() {
    ::SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stdout))));
}

}  // namespace

void set_env_var(std::string_view name, const std::optional<std::string>& value) {
    ::SetEnvironmentVariableW(platform::widen(name).c_str(), value ? platform::widen(*value).c_str() : nullptr);
}

// GetTempPath looks at TMP first.
std::string_view temp_directory_variable() { return "TMP"; }

bool start_detached(const std::string& program, const std::vector<std::string>& arguments) {
    platform::Result<std::wstring> line =
        platform::windows_command_line({.program = program, .arguments = arguments, .environment = {}});
    if (!line) {
        return false;
    }
    // No standard handles, so that the starter's output pipes end when the starter does.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, line->data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return false;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return true;
}

// The C runtime's abort ends the process with exit code 3.
bool ended_by_abort(int exit_status) { return exit_status == 3; }

void send_standard_output_to_standard_error() {
    std::fflush(stdout);
    ::_dup2(::_fileno(stderr), ::_fileno(stdout));
    standard_output_handle_follows_descriptor();
}

RedirectedStandardOutput::RedirectedStandardOutput(const std::filesystem::path& target)
    : saved_(::_dup(::_fileno(stdout))) {
    std::fflush(stdout);
    const int descriptor = ::_wopen(target.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    ::_dup2(descriptor, ::_fileno(stdout));
    ::_close(descriptor);
    standard_output_handle_follows_descriptor();
}

RedirectedStandardOutput::~RedirectedStandardOutput() {
    std::fflush(stdout);
    ::_dup2(saved_, ::_fileno(stdout));
    ::_close(saved_);
    standard_output_handle_follows_descriptor();
}

}  // namespace golden::testing_support
