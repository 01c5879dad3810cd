// Console text attributes for the report colours: the colour's foreground bits on the background
// (and other display bits) of the attributes kept when the console was opened.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "reports/color_terminal.h"

namespace golden {

constexpr std::uint16_t console_foreground_bits(TerminalColor color) {
    switch (color) {
        case TerminalColor::Red:
            return platform::kConsoleForegroundRed;
        case TerminalColor::Green:
            return platform::kConsoleForegroundGreen;
        case TerminalColor::Yellow:
            return platform::kConsoleForegroundRed | platform::kConsoleForegroundGreen;
    }
    return platform::kConsoleForegroundRed | platform::kConsoleForegroundGreen | platform::kConsoleForegroundBlue;
}

constexpr std::uint16_t console_attributes_for(TerminalColor color, std::uint16_t kept) {
    return static_cast<std::uint16_t>((kept & ~platform::kConsoleForegroundMask) | console_foreground_bits(color));
}

}  // namespace golden
