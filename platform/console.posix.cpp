#include "platform/console.h"

namespace golden::platform {

// Terminals here are coloured by escape sequences in the output, not by console attributes.
std::optional<std::uint16_t> console_text_attributes() { return std::nullopt; }

bool set_console_text_attributes(std::uint16_t) { return false; }

}  // namespace golden::platform
