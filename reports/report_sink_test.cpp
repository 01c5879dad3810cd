/*
 * Checks the sink against fakes that record or fail, then checks the colour decision as a table.
 * The recording terminal turns each call into a bracketed piece of one string, so a single
 * comparison covers both the bytes and the order of calls. The sink owns its fake, so each test
 * reads the result through something outside it: a log string or a pointer taken beforehand.
 */
#include "reports/report_sink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace golden {
namespace {

// Records every call as text, so the order of colour changes, writes and flushes is visible.
class RecordingTerminal final : public ColorTerminal {
public:
    explicit RecordingTerminal(std::string& log) : log_(log) {}
    platform::Status write(std::string_view bytes) override {
        log_ += "[write " + std::string(bytes) + "]";
        return {};
    }
    platform::Status flush() override {
        log_ += "[flush]";
        return {};
    }
    platform::Status set_foreground(TerminalColor color) override {
        log_ += "[fg " + std::to_string(static_cast<int>(color)) + "]";
        return {};
    }
    platform::Status reset() override {
        log_ += "[reset]";
        return {};
    }

private:
    // A reference, since the sink takes the terminal away; the string must outlive the sink, so
    // tests declare it first.
    std::string& log_;
};

// Only the write fails, so an error seen by a test comes from there and not from the flush.
class FailingStream final : public OutputStream {
public:
    platform::Status write(std::string_view) override {
        return platform::IoError::from_kind(platform::ErrorKind::BrokenPipe);
    }
    platform::Status flush() override { return {}; }
};

// The plain piece has no colour calls even with colours on, and each of the two pieces has a flush
// of its own.
TEST(ReportSink, ColouredTextOnATerminalIsWrappedInColourChanges) {
    std::string log;
    ReportSink sink(std::make_unique<RecordingTerminal>(log), true);
    ASSERT_TRUE(sink.write_plain("a").ok());
    ASSERT_TRUE(sink.write_colored("ok", TerminalColor::Green).ok());
    EXPECT_EQ(log, "[write a][flush][fg 2][write ok][reset][flush]");
}

// Neither a colour change nor a reset is sent: a lone reset would still put escape bytes into
// uncoloured output.
TEST(ReportSink, ColoursOffWritesTextOnly) {
    std::string log;
    ReportSink sink(std::make_unique<RecordingTerminal>(log), false);
    ASSERT_TRUE(sink.write_colored("FAILED", TerminalColor::Red).ok());
    EXPECT_EQ(log, "[write FAILED][flush]");
}

TEST(ReportSink, PlainStreamNeverColours) {
    auto stream = std::make_unique<StringOutputStream>();
    // Taken before the move; it stays valid because the sink keeps the stream alive until the test
    // ends.
    auto* text = stream.get();
    ReportSink sink(std::move(stream));
    ASSERT_TRUE(sink.write_colored("ok", TerminalColor::Green).ok());
    ASSERT_TRUE(sink.write_plain("\n").ok());
    EXPECT_EQ(text->text(), "ok\n");
}

TEST(ReportSink, WriteErrorsComeBack) {
    ReportSink sink(std::make_unique<FailingStream>());
    auto status = sink.write_plain("x");
    ASSERT_FALSE(status.ok());
    // The kind is compared too, so a sink that swapped the stream's error for one of its own would
    // not pass.
    EXPECT_EQ(status.error().kind(), platform::ErrorKind::BrokenPipe);
}

TEST(ColorsEnabled, FollowsModeCaptureTerminalAndNoColor) {
    struct Case {
        ColorMode mode;
        bool no_capture;
        bool terminal;
        std::optional<std::string> no_color;
        bool expected;
    };
    const Case cases[] = {
        {ColorMode::Always, true, false, std::nullopt, true},
        {ColorMode::Never, false, true, std::nullopt, false},
        {ColorMode::Auto, false, true, std::nullopt, true},
        {ColorMode::Auto, true, true, std::nullopt, false},
        {ColorMode::Auto, false, false, std::nullopt, false},
        // NO_COLOR turns auto off whatever its value, unless it is empty; an explicit mode wins.
        {ColorMode::Auto, false, true, "1", false},
        {ColorMode::Auto, false, true, "0", false},
        {ColorMode::Auto, false, true, "", true},
        {ColorMode::Always, false, true, "1", true},
        {ColorMode::Never, false, true, "", false},
    };
    for (const auto& c : cases) {
        // Any name but NO_COLOR reads as unset, so the result cannot depend on the real
        // environment.
        const platform::EnvLookup env = [&](std::string_view name) {
            return name == "NO_COLOR" ? c.no_color : std::nullopt;
        };
        EXPECT_EQ(colors_enabled(c.mode, c.no_capture, c.terminal, env), c.expected)
            << static_cast<int>(c.mode) << c.no_capture << c.terminal << " NO_COLOR=" << c.no_color.value_or("<unset>");
    }
}

}  // namespace
}  // namespace golden
