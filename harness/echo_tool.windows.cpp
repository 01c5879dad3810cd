// A tool for the tests of the commands the suite prints and writes for cmd.exe: it writes each of
// its arguments as "[{argument}]" and, for each name in ECHO_TOOL_SHOW (separated by ';'), the
// variable as "{name}=[{value}]", each on a line of standard output in UTF-8; then the value of
// ECHO_TOOL_STDERR and a line feed to standard error. It makes the file ECHO_TOOL_MARK names, and
// exits with ECHO_TOOL_EXIT (a decimal number), else 0.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::string utf8(std::wstring_view text) {
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::optional<std::wstring> variable(const std::wstring& name) {
    const DWORD size = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name.c_str(), value.data(), size));
    return value;
}

void write(DWORD stream, const std::string& bytes) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(stream), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::string out;
    for (int index = 1; index < count; ++index) {
        out += "[" + utf8(arguments[index]) + "]\n";
    }
    std::wstring names = variable(L"ECHO_TOOL_SHOW").value_or(L"");
    for (std::size_t start = 0; start < names.size();) {
        const std::size_t end = std::min(names.find(L';', start), names.size());
        const std::wstring name = names.substr(start, end - start);
        const std::optional<std::wstring> value = variable(name);
        out += utf8(name) + (value ? "=[" + utf8(*value) + "]\n" : std::string(" unset\n"));
        start = end + 1;
    }
    ::LocalFree(arguments);
    write(STD_OUTPUT_HANDLE, out);
    if (const std::optional<std::wstring> error = variable(L"ECHO_TOOL_STDERR")) {
        write(STD_ERROR_HANDLE, utf8(*error) + "\n");
    }
    if (const std::optional<std::wstring> mark = variable(L"ECHO_TOOL_MARK")) {
        ::CloseHandle(
            ::CreateFileW(mark->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    const std::optional<std::wstring> exit_code = variable(L"ECHO_TOOL_EXIT");
    return exit_code ? std::wcstol(exit_code->c_str(), nullptr, 10) : 0;
}
