// The main of every test program: the tests run with a temporary directory of their own, which
// must be empty when they are done, so a test that leaves files or homes behind fails.

#include <filesystem>
#include <iostream>

#include <gtest/gtest.h>

#include "platform/testing.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A death test's child works in its parent's directory, which the parent checks.
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
        return RUN_ALL_TESTS();
    }
    const golden::testing_support::ScopedTemporaryDirectory temporary;
    int status = RUN_ALL_TESTS();
    for (const std::filesystem::directory_entry& left : std::filesystem::directory_iterator(temporary.path())) {
        std::cerr << "left behind in the temporary directory: " << left.path().filename().string() << "\n";
        status = 1;
    }
    return status;
}
