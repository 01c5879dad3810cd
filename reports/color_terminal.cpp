/*
 * Tries the description named by TERM, then the built-in one for mintty, then the platform's
 * fallback.
 */
#include "reports/color_terminal.h"

#include <utility>

#include "reports/terminfo.h"

namespace golden {

std::unique_ptr<ColorTerminal> open_terminal(std::unique_ptr<OutputStream> stream, const platform::EnvLookup& env) {
    if (auto name = env("TERM")) {
        // A name without a description falls through with the stream still unmoved, so a later
        // choice can take it.
        if (auto description = load_terminal_description(*name, env)) {
            return std::make_unique<EscapeSequenceTerminal>(std::move(stream), std::move(*description));
        }
    }
    if (env("MSYSCON") == std::optional<std::string>("mintty.exe")) {
        return std::make_unique<EscapeSequenceTerminal>(std::move(stream), builtin_ansi_description());
    }
    return open_platform_terminal(std::move(stream));
}

}  // namespace golden
