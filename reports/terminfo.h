// Compiled terminal descriptions: finding and reading them, expanding their parameterised
// strings, and the terminal that writes their colour sequences into the output.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/result.h"
#include "reports/color_terminal.h"
#include "reports/output_stream.h"

namespace golden {

// The few capabilities the console reports use.
struct TerminalDescription {
    std::vector<std::string> names;
    std::optional<int> colors;
    std::optional<std::string> set_foreground;    // setaf
    std::optional<std::string> set_background;    // setab
    std::optional<std::string> reset_attributes;  // sgr0
};

// Parses a compiled description (16-bit legacy or 32-bit extended-number format); nullopt when the
// bytes are not a well-formed description.
std::optional<TerminalDescription> parse_terminal_description(std::string_view bytes);

// The file describing `name`, searched in TERMINFO, ~/.terminfo, TERMINFO_DIRS and the system
// directories, each with the first-letter and the hexadecimal subdirectory layout.
std::optional<std::filesystem::path> find_terminal_description(std::string_view name, const platform::EnvLookup& env);

// The first description of `name` along the search path that can be read and parsed.
std::optional<TerminalDescription> load_terminal_description(std::string_view name, const platform::EnvLookup& env);

// What an 8-colour terminal emulator without an installed description understands.
TerminalDescription builtin_ansi_description();

// Expands a parameterised capability string with integer parameters (at most nine); nullopt when
// the string is malformed.
std::optional<std::string> expand_parameters(std::string_view capability, const std::vector<int>& parameters);

// Removes "$<n>" padding delays, which only a padding-aware writer understands.
std::string strip_padding(std::string_view sequence);

// Writes the description's colour sequences into the stream.
class EscapeSequenceTerminal final : public ColorTerminal {
public:
    EscapeSequenceTerminal(std::unique_ptr<OutputStream> stream, TerminalDescription description);

    platform::Status write(std::string_view bytes) override;
    platform::Status flush() override;
    // Writes nothing unless the description can set both colours and has more than `color` colours.
    platform::Status set_foreground(TerminalColor color) override;
    platform::Status reset() override;

private:
    std::unique_ptr<OutputStream> stream_;
    TerminalDescription description_;
};

}  // namespace golden
