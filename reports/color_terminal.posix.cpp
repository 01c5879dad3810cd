#include "reports/color_terminal.h"

namespace golden {

// Without a terminal description there is no reliable way to colour, so the reports write plain text.
std::unique_ptr<ColorTerminal> open_platform_terminal(std::unique_ptr<OutputStream>) { return nullptr; }

}  // namespace golden
