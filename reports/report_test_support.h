// Shared by the report tests: streams and sinks whose bytes the test can read (colour changes shown
// inline as markers), a stream that always fails, entries built from a name, and random bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "reports/color_terminal.h"
#include "reports/report_sink.h"
#include "runner/run_report.h"
#include "runner/test_entry.h"

namespace golden::testing_support {

// Colour changes appear in the text as "<fg N>" and "<reset>".
class MarkingTerminal final : public ColorTerminal {
public:
    explicit MarkingTerminal(std::string& text) : text_(text) {}
    platform::Status write(std::string_view bytes) override {
        text_.append(bytes);
        return {};
    }
    platform::Status flush() override { return {}; }
    platform::Status set_foreground(TerminalColor color) override {
        text_ += "<fg " + std::to_string(static_cast<int>(color)) + ">";
        return {};
    }
    platform::Status reset() override {
        text_ += "<reset>";
        return {};
    }

private:
    std::string& text_;
};

class SharedStringStream final : public OutputStream {
public:
    explicit SharedStringStream(std::string& text) : text_(text) {}
    platform::Status write(std::string_view bytes) override {
        text_.append(bytes);
        return {};
    }
    platform::Status flush() override { return {}; }

private:
    std::string& text_;
};

class BrokenStream final : public OutputStream {
public:
    platform::Status write(std::string_view) override {
        return platform::IoError::from_kind(platform::ErrorKind::BrokenPipe);
    }
    platform::Status flush() override { return {}; }
};

inline ReportSink plain_sink(std::string& text) { return ReportSink(std::make_unique<SharedStringStream>(text)); }

inline ReportSink colour_sink(std::string& text) { return ReportSink(std::make_unique<MarkingTerminal>(text), true); }

inline TestEntry entry_named(std::string name) {
    TestEntry entry;
    entry.name = std::move(name);
    entry.test_type = TestType::integration_test;
    return entry;
}

// A finished test as the closing sections see it.
struct Finished {
    std::string name;
    TestOutcome outcome;
    std::string captured;
};

// Gives the report the finished tests, then leaves in `out` only what the run's end writes.
inline void finish_tests(RunReport& report, std::string& out, const std::vector<Finished>& tests) {
    for (const Finished& test : tests) {
        EXPECT_TRUE(report
                        .test_finished({.entry = entry_named(test.name),
                                        .outcome = test.outcome,
                                        .captured = make_captured_output(test.captured)})
                        .ok());
    }
    out.clear();
}

// Up to 24 pieces picked at random and joined: bytes made of what stresses an escaper.
inline std::string random_bytes(std::mt19937& random, const std::vector<std::string>& pieces) {
    std::uniform_int_distribution<std::size_t> length(0, 24);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string bytes;
    for (std::size_t n = length(random); n > 0; --n) {
        bytes += pieces[pick(random)];
    }
    return bytes;
}

inline std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

}  // namespace golden::testing_support
