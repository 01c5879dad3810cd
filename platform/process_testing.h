// Test helper for the process tests of every platform: the child they start, the same program on
// each (process_test_child.cpp), so that they need no shell or system tools.
#pragma once

#include <string>

namespace golden::testing_support {

inline const std::string kChild = GOLDEN_PROCESS_TEST_CHILD;

}  // namespace golden::testing_support
