#include "reports/color_terminal.h"

#include <cstdint>
#include <utility>

#include "platform/console.h"
#include "reports/console_colors.h"

namespace golden {
namespace {

// White on black, what a console shows when its attributes cannot be read.
constexpr std::uint16_t kFallbackAttributes = 0x07;

// Colours through the console's text attributes, which apply to text written after them; so
// pending output is flushed before every change. A console call that fails (standard output
// redirected) is ignored: the text is still written, only without colour.
class ConsoleAttributeTerminal final : public ColorTerminal {
public:
    explicit ConsoleAttributeTerminal(std::unique_ptr<OutputStream> stream)
        : stream_(std::move(stream)), kept_(platform::console_text_attributes().value_or(kFallbackAttributes)) {}

    platform::Status write(std::string_view bytes) override { return stream_->write(bytes); }
    platform::Status flush() override { return stream_->flush(); }

    platform::Status set_foreground(TerminalColor color) override {
        if (platform::Status flushed = stream_->flush(); !flushed) {
            return flushed;
        }
        platform::set_console_text_attributes(console_attributes_for(color, kept_));
        return {};
    }

    platform::Status reset() override {
        if (platform::Status flushed = stream_->flush(); !flushed) {
            return flushed;
        }
        platform::set_console_text_attributes(kept_);
        return {};
    }

private:
    std::unique_ptr<OutputStream> stream_;
    std::uint16_t kept_;
};

}  // namespace

std::unique_ptr<ColorTerminal> open_platform_terminal(std::unique_ptr<OutputStream> stream) {
    return std::make_unique<ConsoleAttributeTerminal>(std::move(stream));
}

}  // namespace golden
