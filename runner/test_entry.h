// One registered test case, as the registry declares it and the runner copies it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "runner/source_position.h"

namespace golden {

enum class TestType { unit_test, integration_test, doc_test, unknown_test };

struct ExpectedFailure {
    enum class Kind { no, yes, yes_with_message };
    Kind kind = Kind::no;
    std::string message;  // the text the failure must contain, for yes_with_message

    static ExpectedFailure none() { return {}; }
    static ExpectedFailure any() { return {Kind::yes, {}}; }
    static ExpectedFailure containing(std::string text) { return {Kind::yes_with_message, std::move(text)}; }
};

// Runs the case; returns a failure message, or nothing when the case passed. A failed check does
// not return: it throws CaseFailure (failure_report.h), which the runner catches.
using TestBody = std::function<std::optional<std::string>()>;

struct TestEntry {
    std::string name;
    bool ignore = false;
    std::optional<std::string> ignore_message;
    ExpectedFailure expected_failure;
    bool compile_fail = false;
    bool no_run = false;
    TestType test_type = TestType::unit_test;
    std::string source_file;
    std::size_t start_line = 0;
    std::size_t start_col = 0;
    std::size_t end_line = 0;
    std::size_t end_col = 0;
    TestBody body;
};

// Where the case is declared: the runner puts there a failure that no check reported.
inline SourcePosition declared_at(const TestEntry& entry) {
    return {entry.source_file, static_cast<unsigned>(entry.start_line), static_cast<unsigned>(entry.start_col)};
}

}  // namespace golden
