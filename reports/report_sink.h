// Standard output as the console reports see it: a colour terminal or a plain stream, every
// piece flushed as soon as it is written.
#pragma once

#include <memory>
#include <string_view>

#include "platform/env.h"
#include "reports/color_terminal.h"
#include "reports/output_stream.h"
#include "runner/options.h"

namespace golden {

class ReportSink {
public:
    // Plain output, no colours ever.
    explicit ReportSink(std::unique_ptr<OutputStream> stream);
    // Colours through the terminal when `colors_enabled`.
    ReportSink(std::unique_ptr<ColorTerminal> terminal, bool colors_enabled);

    platform::Status write_plain(std::string_view text);
    platform::Status write_colored(std::string_view text, TerminalColor color);

private:
    std::unique_ptr<OutputStream> stream_;
    std::unique_ptr<ColorTerminal> terminal_;
    bool colors_enabled_ = false;
};

// Always: on; Never: off; Auto: on when capture is on, standard output is a terminal and the user
// has not asked for plain output by setting NO_COLOR to anything but empty.
bool colors_enabled(ColorMode mode, bool no_capture, bool output_is_terminal, const platform::EnvLookup& env);

}  // namespace golden
