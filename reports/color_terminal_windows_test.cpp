/*
 * Checks which terminal open_terminal picks from a fake environment, and what that terminal sends
 * to its stream. A recording stream puts writes and flushes into one shared list, so their
 * relative order can be compared. One test drives the console-attribute fallback, the other the
 * escape-sequence terminal.
 */
#include "reports/color_terminal.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace golden {
namespace {

// Records writes and flushes in order, so the test can see that colour changes flush first.
class FlushRecordingStream final : public OutputStream {
public:
    explicit FlushRecordingStream(std::vector<std::string>& events) : events_(events) {}
    platform::Status write(std::string_view bytes) override {
        events_.push_back("write " + std::string(bytes));
        return {};
    }
    platform::Status flush() override {
        events_.push_back("flush");
        return {};
    }

private:
    // Owned by the test and declared there before the terminal, so it outlives the stream that
    // refers to it.
    std::vector<std::string>& events_;
};

platform::EnvLookup table(std::map<std::string, std::string> variables) {
    // The lambda keeps its own copy of the map, because the parameter is gone once table returns.
    // A name missing from the map reads as unset.
    return [variables](std::string_view name) -> std::optional<std::string> {
        auto found = variables.find(std::string(name));
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

// Under the test runner standard output is a pipe, so every console call fails, which must
// leave only the text in the stream.
TEST(ConsoleAttributeTerminalTest, WithoutConsoleWritesPlainTextAndFlushesBeforeEachChange) {
    std::vector<std::string> events;
    std::unique_ptr<ColorTerminal> terminal =
        open_terminal(std::make_unique<FlushRecordingStream>(events), table({{"TERM", "golden-no-such-terminal"}}));
    ASSERT_NE(terminal, nullptr);
    EXPECT_TRUE(terminal->write("test a ... "));
    EXPECT_TRUE(terminal->set_foreground(TerminalColor::Red));
    EXPECT_TRUE(terminal->write("FAILED"));
    EXPECT_TRUE(terminal->reset());
    EXPECT_TRUE(terminal->set_foreground(TerminalColor::Yellow));
    EXPECT_TRUE(terminal->reset());
    // The last three flushes come from the first reset, the change to yellow and the second reset:
    // a change flushes even with nothing newly written.
    const std::vector<std::string> expected = {"write test a ... ", "flush", "write FAILED", "flush", "flush", "flush"};
    EXPECT_EQ(events, expected);
}

TEST(ConsoleAttributeTerminalTest, MinttyGetsEscapeSequences) {
    std::vector<std::string> events;
    std::unique_ptr<ColorTerminal> terminal =
        open_terminal(std::make_unique<FlushRecordingStream>(events), table({{"MSYSCON", "mintty.exe"}}));
    ASSERT_NE(terminal, nullptr);
    EXPECT_TRUE(terminal->set_foreground(TerminalColor::Green));
    // The colour change is a single write with no flush, unlike the console-attribute terminal; 32
    // is 30 plus Green's value 2.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "write \x1b[32m");
}

}  // namespace
}  // namespace golden
