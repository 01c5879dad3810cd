#include "platform/process_arguments.h"
#include "platform/process_arguments.windows.internal.h"

#include <cstddef>
#include <string_view>

#include "platform/windows_api.windows.h"

namespace golden::platform {

namespace {

bool is_blank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

// Not CommandLineToArgvW itself: shell32 loads user32, and the system sends no logoff or shutdown
// event to the console handler of a process that has loaded user32 (termination.h).
std::vector<std::wstring> split_command_line(std::wstring_view line) {
    if (line.empty()) {
        return {};
    }
    std::size_t at = 0;
    std::wstring program;
    if (line[0] == L'"') {
        const std::size_t end = line.find(L'"', 1);
        program = line.substr(1, end == std::wstring_view::npos ? std::wstring_view::npos : end - 1);
        at = end == std::wstring_view::npos ? line.size() : end + 1;
    } else {
        while (at < line.size() && !is_blank(line[at])) {
            ++at;
        }
        program = line.substr(0, at);
    }
    std::vector<std::wstring> arguments{std::move(program)};
    while (at < line.size() && is_blank(line[at])) {
        ++at;
    }
    if (at == line.size()) {
        return arguments;
    }
    std::wstring argument;
    bool quoted = false;
    std::size_t backslashes = 0;
    while (at < line.size()) {
        const wchar_t c = line[at];
        if (is_blank(c) && !quoted) {
            arguments.push_back(std::move(argument));
            argument.clear();
            while (at < line.size() && is_blank(line[at])) {
                ++at;
            }
            if (at == line.size()) {
                return arguments;
            }
            backslashes = 0;
        } else if (c == L'\\') {
            argument += c;
            ++backslashes;
            ++at;
        } else if (c == L'"') {
            argument.resize(argument.size() - backslashes / 2);
            // The quotes seen in this run, counted from the state before it: every third is literal.
            int quotes = quoted ? 1 : 0;
            if (backslashes % 2 == 1) {
                argument.back() = L'"';
            } else {
                ++quotes;
            }
            backslashes = 0;
            for (++at; at < line.size() && line[at] == L'"'; ++at) {
                if (++quotes == 3) {
                    argument += L'"';
                    quotes = 0;
                }
            }
            quoted = quotes == 1;
        } else {
            argument += c;
            backslashes = 0;
            ++at;
        }
    }
    arguments.push_back(std::move(argument));
    return arguments;
}

// The C runtime's argv is in the ANSI code page and loses what it cannot show, so the arguments
// are taken from the UTF-16 command line instead.
std::optional<std::vector<std::string>> process_arguments(int, char**) {
    std::vector<std::string> texts;
    for (const std::wstring& argument : split_command_line(::GetCommandLineW())) {
        if (!is_valid_utf16(argument)) {
            return std::nullopt;
        }
        texts.push_back(narrow(argument));
    }
    return texts;
}

}  // namespace golden::platform
