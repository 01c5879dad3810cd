/*
 * Checks terminal detection and standard error writes on Windows by swapping the process-wide
 * standard handles for pipes or null. Each test puts the old handle back, since later tests in the
 * same process share it. Terminal detection is judged by pipe name alone, and writes by the bytes
 * read back from the other end.
 */
#include "platform/standard_streams.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/windows_api.windows.h"

namespace golden::platform {
namespace {

// Puts the client end of a fresh named pipe in place of standard output for the test's duration.
class StandardOutputOnPipe {
public:
    explicit StandardOutputOnPipe(const std::wstring& name) : saved_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
        const std::wstring path = L"\\\\.\\pipe\\" + name;
        // The server end must exist before CreateFileW can open the path as a client.
        server_ = ::CreateNamedPipeW(path.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
        client_ = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ::SetStdHandle(STD_OUTPUT_HANDLE, client_);
    }
    ~StandardOutputOnPipe() {
        ::SetStdHandle(STD_OUTPUT_HANDLE, saved_);
        ::CloseHandle(client_);
        ::CloseHandle(server_);
    }
    // The constructor installs the client handle even when opening it failed, so check this before
    // relying on standard output.
    bool ready() const { return server_ != INVALID_HANDLE_VALUE && client_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE saved_;
    HANDLE server_;
    HANDLE client_;
};

TEST(StandardStreamsWindowsTest, PseudoTerminalPipesCountAsTerminals) {
    // Pipe names are shared by the whole machine; the process id keeps test programs running side
    // by side apart.
    const std::wstring unique = std::to_wstring(::GetCurrentProcessId());
    // Each false row breaks one part of the pattern: the first lacks "-pty" and a number, the
    // second has another prefix, and "xmsys-" shows that the prefix must stand at the very start.
    const std::pair<std::wstring, bool> table[] = {
        {L"msys-" + unique + L"-pty0-to-master", true}, {L"cygwin-" + unique + L"-pty3-from-master", true},
        {L"msys-" + unique + L"-to-master", false},     {L"golden-" + unique + L"-pty0", false},
        {L"xmsys-" + unique + L"-pty0", false},
    };
    for (const auto& [name, terminal] : table) {
        StandardOutputOnPipe pipe(name);
        ASSERT_TRUE(pipe.ready()) << narrow(name);
        EXPECT_EQ(standard_output_is_terminal(), terminal) << narrow(name);
    }
}

TEST(StandardStreamsWindowsTest, WritesReachTheHandleUnchanged) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 1 << 16));
    HANDLE saved = ::GetStdHandle(STD_ERROR_HANDLE);
    ::SetStdHandle(STD_ERROR_HANDLE, write_end);
    prepare_standard_streams();
    // A lone \n, a \r\n, a two-byte UTF-8 character and a byte that is never valid UTF-8: newline
    // translation or re-encoding would alter these 14 bytes.
    const std::string text = "line\nnext\r\n\xC3\xA9\xFF";
    // The result is kept and checked only once the old handle is back.
    const bool written = write_standard_error(text).ok();
    ::SetStdHandle(STD_ERROR_HANDLE, saved);
    ::CloseHandle(write_end);
    std::string received(64, '\0');
    DWORD count = 0;
    ASSERT_TRUE(::ReadFile(read_end, received.data(), static_cast<DWORD>(received.size()), &count, nullptr));
    ::CloseHandle(read_end);
    EXPECT_TRUE(written);
    received.resize(count);
    EXPECT_EQ(received, text);
}

TEST(StandardStreamsWindowsTest, MissingStandardHandleFailsWrites) {
    HANDLE saved = ::GetStdHandle(STD_ERROR_HANDLE);
    ::SetStdHandle(STD_ERROR_HANDLE, nullptr);
    const Status status = write_standard_error("lost");
    ::SetStdHandle(STD_ERROR_HANDLE, saved);
    EXPECT_FALSE(status);
}

}  // namespace
}  // namespace golden::platform
