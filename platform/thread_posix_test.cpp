/*
 * Reads back from pthread the shortened OS name and the stack size that spawn_thread gave a new
 * thread, and compares the main thread's id with the process id. Bodies run through run_named,
 * which joins before it returns, so the locals they fill by reference are ready for the
 * expectations after it. current_thread_name would not serve for the first check, as it returns
 * the full name.
 */
#include "platform/thread.h"

#include <pthread.h>
#include <unistd.h>

#include <utility>

#include <gtest/gtest.h>

#include "platform/thread_testing.h"

namespace golden::platform {
namespace {

std::string os_name_of_current_thread() {
    char name[64] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    return name;
}

using testing_support::run_named;

TEST(ThreadPosixTest, OsNameIsShortenedToFifteenBytes) {
    struct Case {
        std::string name;
        std::string os_name;
    };
    // In the last row index 15 holds 0xA9, a continuation byte, so the cut steps back to 14.
    const Case table[] = {
        {"golden_setup", "golden_setup"},
        {"golden_session_resume", "golden_session_"},
        // 14 ASCII bytes and a two-byte character: the OS name stops before the character.
        {"abcdefghijklmn\xC3\xA9xyz", "abcdefghijklmn"},
    };
    for (const Case& c : table) {
        std::string seen_os_name;
        EXPECT_TRUE(run_named(c.name, 1 << 20, [&] { seen_os_name = os_name_of_current_thread(); }));
        EXPECT_EQ(seen_os_name, c.os_name);
    }
}

// On Linux gettid equals getpid only on the main thread, so the id is not taken through run_named.
TEST(ThreadPosixTest, MainThreadIdIsTheProcessId) {
    EXPECT_EQ(current_thread_id(), static_cast<std::uint64_t>(::getpid()));
}

#if defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedThreads = true;
#else
constexpr bool kSanitizedThreads = false;
#endif

TEST(ThreadPosixTest, StackSizeIsHonouredAndRoundedToPages) {
    const long page = ::sysconf(_SC_PAGESIZE);
    // With 4096-byte pages 2 MiB + 1 becomes 2101248 bytes; 1 is first raised to
    // PTHREAD_STACK_MIN.
    const std::size_t requests[] = {8u << 20, (2u << 20) + 1, 1};
    for (std::size_t requested : requests) {
        std::size_t actual = 0;
        EXPECT_TRUE(run_named("stack", requested, [&] {
            pthread_attr_t attributes;
            // A failed assertion leaves only the lambda; actual then stays 0 and the checks after
            // the join fail too.
            ASSERT_EQ(::pthread_getattr_np(::pthread_self(), &attributes), 0);
            ::pthread_attr_getstacksize(&attributes, &actual);
            ::pthread_attr_destroy(&attributes);
        }));
        EXPECT_GE(actual, requested);
        EXPECT_GE(actual, static_cast<std::size_t>(PTHREAD_STACK_MIN));
        // A thread sanitizer's runtime enlarges small stacks by a size of its own choosing.
        if (!kSanitizedThreads) {
            EXPECT_EQ(actual % static_cast<std::size_t>(page), 0u);
        }
    }
}

}  // namespace
}  // namespace golden::platform
