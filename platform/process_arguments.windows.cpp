#include "platform/process_arguments.h"

#include <memory>
#include <string_view>

#include "platform/windows_api.windows.h"

namespace golden::platform {

// The C runtime's argv is in the ANSI code page and loses what it cannot show, so the arguments
// are taken from the UTF-16 command line instead.
std::optional<std::vector<std::string>> process_arguments(int, char**) {
    int count = 0;
    std::unique_ptr<LPWSTR, decltype(&::LocalFree)> arguments(::CommandLineToArgvW(::GetCommandLineW(), &count),
                                                              &::LocalFree);
    if (!arguments) {
        return std::vector<std::string>{};
    }
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::wstring_view argument = arguments.get()[i];
        if (!is_valid_utf16(argument)) {
            return std::nullopt;
        }
        texts.push_back(narrow(argument));
    }
    return texts;
}

}  // namespace golden::platform
