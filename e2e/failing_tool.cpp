// A tool that always fails: no marker, no output on standard output, exit code 3, or the status
// that FAILING_TOOL_STATUS gives (a decimal number, such as a crash's NTSTATUS code). The Windows
// end-to-end tests point VELL_BINARY at it to see the suite report a failing or crashing tool.
#include <cstdio>
#include <cstdlib>

int main() {
    std::fputs("failing tool\n", stderr);
    if (const char* status = std::getenv("FAILING_TOOL_STATUS"); status != nullptr) {
        std::fflush(stderr);
        std::_Exit(static_cast<int>(std::strtoul(status, nullptr, 10)));
    }
    return 3;
}
