// The text attributes (colours) of a console on standard output. Where there is no such
// console, reading gives nothing and setting does nothing.
#pragma once

#include <cstdint>
#include <optional>

namespace golden::platform {

// Console attribute bits of the foreground colours.
inline constexpr std::uint16_t kConsoleForegroundRed = 0x4;
inline constexpr std::uint16_t kConsoleForegroundGreen = 0x2;
inline constexpr std::uint16_t kConsoleForegroundBlue = 0x1;
// All foreground bits; the rest are background and other display bits.
inline constexpr std::uint16_t kConsoleForegroundMask = 0xF;

// The current attributes of standard output's console; nullopt when standard output is not one.
std::optional<std::uint16_t> console_text_attributes();
// Sets the attributes for text written from now on; false when standard output is not a console.
bool set_console_text_attributes(std::uint16_t attributes);

}  // namespace golden::platform
