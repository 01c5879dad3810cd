/*
 * Throws values of several types through a helper that asks for the type's name while the
 * exception is still being handled, and checks the case where none is.
 */
#include "platform/backtrace.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace golden::platform {

// Kept outside the unnamed namespace, which would otherwise show up in the demangled name expected
// below.
struct ThrownWithoutText {};

namespace {

std::string type_name_of_thrown(const std::function<void()>& thrower) {
    try {
        thrower();
    } catch (...) {
        // Asked inside the handler: once it is left, the exception is no longer current.
        return current_exception_type_name();
    }
    return "nothing thrown";
}

TEST(BacktraceTest, ExceptionTypeIsNamedAsWrittenInSource) {
    EXPECT_EQ(type_name_of_thrown([] { throw 42; }), "int");
    EXPECT_EQ(type_name_of_thrown([] { throw ThrownWithoutText{}; }), "golden::platform::ThrownWithoutText");
    EXPECT_EQ(type_name_of_thrown([] { throw 1.5; }), "double");
}

TEST(BacktraceTest, OutsideACatchBlockNoTypeIsNamed) { EXPECT_EQ(current_exception_type_name(), "<unknown>"); }

}  // namespace
}  // namespace golden::platform
