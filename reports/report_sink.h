// Standard output as the console reports see it: a colour terminal or a plain stream, every
// piece flushed as soon as it is written.
#pragma once

#include <memory>
#include <string>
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

    // From now on, text that is not the report's own (a test's captured output) is written between
    // "::stop-commands::{token}" and "::{token}::" lines, so that a CI runner that reads workflow
    // commands from the output takes none from it. The token must be one that text cannot guess.
    void stop_workflow_commands_around_output(std::string token);
    // Around such text: nothing unless asked for above. `at_line_start` says whether the text ended
    // with a line feed, as the closing line must start a line of its own; the caller ends that line.
    platform::Status begin_foreign_text();
    platform::Status end_foreign_text(bool at_line_start);

private:
    std::unique_ptr<OutputStream> stream_;
    std::unique_ptr<ColorTerminal> terminal_;
    bool colors_enabled_ = false;
    std::string workflow_token_;
};

// Always: on; Never: off; Auto: on when capture is on, standard output is a terminal and the user
// has not asked for plain output by setting NO_COLOR to anything but empty.
bool colors_enabled(ColorMode mode, bool no_capture, bool output_is_terminal, const platform::EnvLookup& env);

}  // namespace golden
