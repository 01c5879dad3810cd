// Test helpers for output that holds failure reports: the OS thread id in a report header changes
// from run to run, so comparisons see it as "{id}".
#pragma once

#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace golden::testing_support {

inline std::string without_thread_ids(const std::string& text) {
    static const std::regex kThreadId(R"(' \([0-9]+\) panicked at )");
    return std::regex_replace(text, kThreadId, "' ({id}) panicked at ");
}

inline constexpr const char* kNote =
    "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n";

// Matches death-test output, thread ids replaced, by a predicate.
class OutputMatcher final : public ::testing::MatcherInterface<const std::string&> {
public:
    OutputMatcher(std::function<bool(const std::string&)> accepts, std::string description)
        : accepts_(std::move(accepts)), description_(std::move(description)) {}

    bool MatchAndExplain(const std::string& output, ::testing::MatchResultListener* listener) const override {
        const std::string normalized = without_thread_ids(output);
        *listener << "with thread ids replaced:\n" << normalized;
        return accepts_(normalized);
    }
    void DescribeTo(std::ostream* out) const override { *out << description_; }

private:
    std::function<bool(const std::string&)> accepts_;
    std::string description_;
};

inline ::testing::Matcher<const std::string&> OutputSatisfies(std::function<bool(const std::string&)> accepts,
                                                              std::string description) {
    return ::testing::MakeMatcher(new OutputMatcher(std::move(accepts), std::move(description)));
}

inline ::testing::Matcher<const std::string&> OutputIs(std::string expected) {
    return OutputSatisfies([expected](const std::string& output) { return output == expected; },
                           "is, with thread ids replaced:\n" + expected);
}

}  // namespace golden::testing_support
