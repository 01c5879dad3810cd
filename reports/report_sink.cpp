/*
 * Sends report text to whichever destination the constructor filled, a terminal or a plain stream,
 * and flushes after each piece. Colour needs both a terminal and the enabled flag; otherwise the
 * same bytes go out bare. The foreign-text pair writes its fences through the plain path and
 * depends on a token stored beforehand.
 */
#include "reports/report_sink.h"

#include <utility>

namespace golden {

ReportSink::ReportSink(std::unique_ptr<OutputStream> stream) : stream_(std::move(stream)) {}

ReportSink::ReportSink(std::unique_ptr<ColorTerminal> terminal, bool colors_enabled)
    : terminal_(std::move(terminal)), colors_enabled_(colors_enabled) {}

platform::Status ReportSink::write_plain(std::string_view text) {
    if (terminal_) {
        GOLDEN_TRY(terminal_->write(text));
        return terminal_->flush();
    }
    GOLDEN_TRY(stream_->write(text));
    return stream_->flush();
}

platform::Status ReportSink::write_colored(std::string_view text, TerminalColor color) {
    if (!terminal_) {
        return write_plain(text);
    }
    if (colors_enabled_) {
        GOLDEN_TRY(terminal_->set_foreground(color));
    }
    GOLDEN_TRY(terminal_->write(text));
    if (colors_enabled_) {
        GOLDEN_TRY(terminal_->reset());
    }
    return terminal_->flush();
}

void ReportSink::stop_workflow_commands_around_output(std::string token) { workflow_token_ = std::move(token); }

platform::Status ReportSink::begin_foreign_text() {
    // An empty token means fencing is off, so both ends of the fence test it and write nothing.
    if (workflow_token_.empty()) {
        return {};
    }
    return write_plain("::stop-commands::" + workflow_token_ + "\n");
}

platform::Status ReportSink::end_foreign_text(bool at_line_start) {
    if (workflow_token_.empty()) {
        return {};
    }
    // With token T0k3n, text ending in "abc" is followed by "\n::T0k3n::", while text ending in a
    // line feed gets "::T0k3n::" alone.
    return write_plain(std::string(at_line_start ? "" : "\n") + "::" + workflow_token_ + "::");
}

bool colors_enabled(ColorMode mode, bool no_capture, bool output_is_terminal, const platform::EnvLookup& env) {
    switch (mode) {
        case ColorMode::Always:
            return true;
        case ColorMode::Never:
            return false;
        case ColorMode::Auto:
            // An unset NO_COLOR becomes "" here, so it counts the same as one set to empty.
            return !no_capture && output_is_terminal && env("NO_COLOR").value_or("").empty();
    }
    return false;
}

}  // namespace golden
