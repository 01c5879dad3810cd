// Colour support for the console reports: a terminal that can set a foreground colour and reset,
// chosen by open_terminal.
#pragma once

#include <memory>
#include <string_view>

#include "platform/env.h"
#include "platform/result.h"
#include "reports/output_stream.h"

namespace golden {

// Colour numbers of the 8-colour terminal palette.
enum class TerminalColor { Red = 1, Green = 2, Yellow = 3 };

class ColorTerminal {
public:
    virtual ~ColorTerminal() = default;
    virtual platform::Status write(std::string_view bytes) = 0;
    virtual platform::Status flush() = 0;
    virtual platform::Status set_foreground(TerminalColor color) = 0;
    virtual platform::Status reset() = 0;
};

// An escape-sequence terminal when TERM names a terminal description that can be found (TERMINFO,
// ~/.terminfo, TERMINFO_DIRS, the system directories) or MSYSCON is "mintty.exe" (a built-in
// 8-colour description); otherwise the platform's fallback (on Windows the console-attribute
// terminal; elsewhere nullptr, which means plain output).
std::unique_ptr<ColorTerminal> open_terminal(std::unique_ptr<OutputStream> stream, const platform::EnvLookup& env);

// The terminal used when no description applies; implemented once per platform.
std::unique_ptr<ColorTerminal> open_platform_terminal(std::unique_ptr<OutputStream> stream);

}  // namespace golden
