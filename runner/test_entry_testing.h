// Test helper for code that selects, orders or registers entries: what a test compares of them.
#pragma once

#include <string>
#include <vector>

#include "runner/test_entry.h"

namespace golden::testing_support {

// The entries' names, in their order.
inline std::vector<std::string> names_of(const std::vector<TestEntry>& entries) {
    std::vector<std::string> names;
    for (const TestEntry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

}  // namespace golden::testing_support
