/*
 * Reads and sets the colours of the console behind standard output. Both calls fail when the
 * handle is no console, such as a file or pipe, and that failure alone serves as the check.
 */
#include "platform/console.h"

#include "platform/windows_api.windows.h"

namespace golden::platform {

std::optional<std::uint16_t> console_text_attributes() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        return std::nullopt;
    }
    return info.wAttributes;
}

bool set_console_text_attributes(std::uint16_t attributes) {
    return ::SetConsoleTextAttribute(::GetStdHandle(STD_OUTPUT_HANDLE), attributes) != 0;
}

}  // namespace golden::platform
