// A tool that always fails: no marker, no output on standard output, exit code 3, or the status
// that FAILING_TOOL_STATUS gives (a decimal number, such as a crash's NTSTATUS code). The Windows
// end-to-end tests point VELL_BINARY at it to see the suite report a failing or crashing tool.
// With FAILING_TOOL_LEAVE it first starts that program, without arguments or any of its handles,
// and leaves it running; once the program has marked itself in LINGERING_TOOL_PID_DIR, when that
// is set (lingering_tool.cpp), it goes on.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main() {
    std::fputs("failing tool\n", stderr);
    if (const char* program = std::getenv("FAILING_TOOL_LEAVE"); program != nullptr) {
        std::string command_line = std::string("\"") + program + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // No standard handles at all, so that the program holds none of the run's pipes.
        startup.dwFlags = STARTF_USESTDHANDLES;
        PROCESS_INFORMATION started{};
        if (::CreateProcessA(program, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &started)) {
            ::CloseHandle(started.hThread);
            ::CloseHandle(started.hProcess);
            if (const char* marks = std::getenv("LINGERING_TOOL_PID_DIR"); marks != nullptr) {
                const std::filesystem::path mark = std::filesystem::path(marks) / std::to_string(started.dwProcessId);
                while (!std::filesystem::exists(mark)) {
                    ::Sleep(1);
                }
            }
        }
    }
    if (const char* status = std::getenv("FAILING_TOOL_STATUS"); status != nullptr) {
        std::fflush(stderr);
        std::_Exit(static_cast<int>(std::strtoul(status, nullptr, 10)));
    }
    return 3;
}
