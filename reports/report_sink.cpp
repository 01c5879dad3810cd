/*
 * Holds one of two outputs, a terminal or a stream, and each write goes to the terminal when there
 * is one; the free function below works out the flag that a caller can pass in.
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

// The reset goes out before the flush, so the flushed piece already ends in the normal colour.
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

bool colors_enabled(ColorMode mode, bool no_capture, bool output_is_terminal, const platform::EnvLookup& env) {
    switch (mode) {
        case ColorMode::Always:
            return true;
        case ColorMode::Never:
            return false;
        case ColorMode::Auto:
            // An unset NO_COLOR counts as empty here, so both leave colours on, while "0" turns
            // them off.
            return !no_capture && output_is_terminal && env("NO_COLOR").value_or("").empty();
    }
    return false;
}

}  // namespace golden
