#include "platform/process_arguments.windows.internal.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows_api.windows.h"

// After windows.h, which it needs; the lean build leaves it out.
#include <shellapi.h>

namespace golden::platform {
namespace {

// The system's own split, which the suite leaves alone so as not to load shell32.
std::vector<std::wstring> system_split(const std::wstring& line) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> arguments(::CommandLineToArgvW(line.c_str(), &count),
                                                                    &::LocalFree);
    if (!arguments) {
        ADD_FAILURE() << "CommandLineToArgvW failed on " << narrow(line);
        return {};
    }
    return {arguments.get(), arguments.get() + count};
}

std::string shown(const std::vector<std::wstring>& arguments) {
    std::string text;
    for (const std::wstring& argument : arguments) {
        text += "[" + narrow(argument) + "]";
    }
    return text;
}

// Every line of up to seven of the characters the rules treat apart, after a program name and,
// with the program name's own rules, at the start of the line.
TEST(ProcessArgumentsWindowsTest, SplitsEveryShortLineAsTheSystemDoes) {
    constexpr std::wstring_view kLetters = L"a\"\\ \t";
    std::vector<std::wstring> lines = {L""};
    for (int length = 1; length <= 7; ++length) {
        std::vector<std::wstring> longer;
        for (const std::wstring& line : lines) {
            for (const wchar_t letter : kLetters) {
                longer.push_back(line + letter);
            }
        }
        lines = std::move(longer);
        for (const std::wstring& line : lines) {
            for (const std::wstring& whole : {L"prog " + line, line}) {
                const std::vector<std::wstring> expected = system_split(whole);
                const std::vector<std::wstring> actual = split_command_line(whole);
                ASSERT_EQ(shown(actual), shown(expected)) << "line: " << narrow(whole);
            }
        }
    }
}

TEST(ProcessArgumentsWindowsTest, KeepsLettersBeyondAscii) {
    const std::wstring line =
        L"\"C:\\Program Files\\g\u00e9.exe\" --logfile \"C:\\Users\\Jos\u00e9 \u00d1\\log\" \u4e2d";
    EXPECT_EQ(split_command_line(line), (std::vector<std::wstring>{L"C:\\Program Files\\g\u00e9.exe", L"--logfile",
                                                                   L"C:\\Users\\Jos\u00e9 \u00d1\\log", L"\u4e2d"}));
}

}  // namespace
}  // namespace golden::platform
