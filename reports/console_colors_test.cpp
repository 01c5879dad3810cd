#include "reports/console_colors.h"

#include <gtest/gtest.h>

namespace golden {
namespace {

TEST(ConsoleColorsTest, ColourReplacesOnlyTheForegroundOfTheKeptAttributes) {
    struct Case {
        TerminalColor color;
        std::uint16_t kept;
        std::uint16_t expected;
    };
    const Case table[] = {
        // White on black, the usual console.
        {TerminalColor::Red, 0x07, 0x04},
        {TerminalColor::Green, 0x07, 0x02},
        {TerminalColor::Yellow, 0x07, 0x06},
        // Bright white on blue: the background stays, the intensity goes with the foreground.
        {TerminalColor::Red, 0x1F, 0x14},
        {TerminalColor::Yellow, 0x1F, 0x16},
        // Display bits above the background (here: underscore) are kept too.
        {TerminalColor::Green, 0x8070, 0x8072},
    };
    for (const Case& c : table) {
        EXPECT_EQ(console_attributes_for(c.color, c.kept), c.expected) << static_cast<int>(c.color) << " on " << c.kept;
    }
}

}  // namespace
}  // namespace golden
