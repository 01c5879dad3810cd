/*
 * Pins the full wording of both kinds of crash, and the boundary from which an exit status counts
 * as one.
 */
#include "platform/crash.h"

#include <gtest/gtest.h>

#include <csignal>

namespace golden::platform {
namespace {

TEST(Crash, ASignalIsNamedWithItsNumber) {
    const Crash crash = signal_crash(SIGSEGV);
    EXPECT_EQ(crash.cause, "signal 11 (SIGSEGV)");
    EXPECT_EQ(crash.ending(), "ended by signal 11 (SIGSEGV)");
    EXPECT_EQ(crash.predicate(), "was ended by signal 11 (SIGSEGV)");
}

TEST(Crash, AnErrorStatusIsACrashNamedWhereItIsCommon) {
    // The last two rows are the ends of the error range; neither is in the table, so the hex
    // stands without brackets.
    const struct {
        std::uint32_t status;
        const char* cause;
    } cases[] = {
        {0xC0000005, "0xC0000005 (access violation)"},
        {0xC00000FD, "0xC00000FD (stack overflow)"},
        {0xC0000409, "0xC0000409 (stack buffer overrun)"},
        {0xC0000000, "0xC0000000"},
        {0xFFFFFFFF, "0xFFFFFFFF"},
    };
    for (const auto& [status, cause] : cases) {
        const std::optional<Crash> crash = status_crash(status);
        // Ends the test on an empty result, since the checks below dereference it.
        ASSERT_TRUE(crash.has_value()) << cause;
        EXPECT_FALSE(crash->by_signal);
        EXPECT_EQ(crash->cause, cause);
        EXPECT_EQ(crash->predicate(), "crashed with " + std::string(cause));
        EXPECT_EQ(crash->ending(), "crashed with " + std::string(cause));
    }
}

TEST(Crash, AStatusBelowTheErrorRangeIsAnExitCode) {
    // 0xBFFFFFFF is the last value below the range; 0x80000003 shows that a set top bit alone does
    // not make a crash.
    for (const std::uint32_t status : {0U, 1U, 255U, 0x80000003U, 0xBFFFFFFFU}) {
        EXPECT_FALSE(status_crash(status).has_value()) << status;
    }
}

}  // namespace
}  // namespace golden::platform
