/*
 * Runs a raw command line on Windows and hands back its exit code and both output streams. The
 * child writes to two files in the scratch folder through handles it inherits; once it has ended
 * and this side's handles are closed, the files are read and removed. The names raw.out and
 * raw.err are fixed, so two runs at once need scratch folders of their own.
 */
#include "harness/cmd_testing.windows.h"

#include <memory>
#include <system_error>

#include "harness/project_paths.h"
#include "platform/files.h"
#include "platform/windows_api.windows.h"

namespace golden::testing_support {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

OwnedHandle inheritable_file(const std::filesystem::path& path, DWORD access, DWORD creation) {
    // The TRUE marks the handle as inheritable; the child could not use it as a standard stream
    // otherwise.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE file = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                &inheritable, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, which unique_ptr would take for a
    // handle to close; null makes the test before CreateProcessW work.
    return OwnedHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

std::string taken(const std::filesystem::path& path) {
    platform::Result<std::string> bytes = platform::read_file(path);
    // The error_code form keeps a file that is missing or still held from throwing; an unreadable
    // file counts as empty output.
    std::error_code error;
    std::filesystem::remove(path, error);
    return bytes ? std::move(bytes).value() : std::string();
}

}  // namespace

RawRun run_raw_command_line(const std::string& command_line, const std::filesystem::path& scratch) {
    const std::filesystem::path out_path = scratch / "raw.out";
    const std::filesystem::path err_path = scratch / "raw.err";
    RawRun run{0xFFFF'FFFF, {}, {}};
    {
        const OwnedHandle in = inheritable_file(L"NUL", GENERIC_READ, OPEN_EXISTING);
        const OwnedHandle out = inheritable_file(out_path, GENERIC_WRITE, CREATE_ALWAYS);
        const OwnedHandle err = inheritable_file(err_path, GENERIC_WRITE, CREATE_ALWAYS);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in.get();
        startup.hStdOutput = out.get();
        startup.hStdError = err.get();
        PROCESS_INFORMATION started{};
        // CreateProcessW may write into its command line, so it gets a buffer of its own that can
        // be changed.
        std::wstring line = platform::widen(command_line);
        if (in && out && err &&
            ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
            ::WaitForSingleObject(started.hProcess, INFINITE);
            DWORD code = 0;
            ::GetExitCodeProcess(started.hProcess, &code);
            run.exit_code = code;
            ::CloseHandle(started.hProcess);
            ::CloseHandle(started.hThread);
        }
    }
    run.standard_output = taken(out_path);
    run.standard_error = taken(err_path);
    return run;
}

std::string echo_tool_path() {
    std::error_code error;
    return hint_path(std::filesystem::absolute(std::filesystem::path(ECHO_TOOL_PATH), error));
}

}  // namespace golden::testing_support
