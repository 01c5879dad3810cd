/*
 * Exercises the names, ids, endings, stack and release of threads through the shared interface,
 * with no direct call to an operating system. Where a body goes through run_named, the result is
 * that of join: true after a normal return, false after an exception. That join also orders the
 * body's writes before the test's reads; the detached thread has no join, so its test polls an
 * atomic flag.
 */
#include "platform/thread.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "platform/thread_testing.h"

namespace golden::platform {
namespace {

using testing_support::run_named;

TEST(ThreadTest, NewThreadCarriesItsFullName) {
    for (std::string name : {"golden_setup", "golden_session_resume", "abcdefghijklmn\xC3\xA9xyz"}) {
        std::string seen;
        EXPECT_TRUE(run_named(name, 1 << 20, [&] { seen = current_thread_name(); }));
        EXPECT_EQ(seen, name);
    }
}

TEST(ThreadTest, NamesAndIdsBelongToEachThread) {
    std::uint64_t worker_id = 0;
    ASSERT_TRUE(run_named("worker", 1 << 20, [&] { worker_id = current_thread_id(); }));
    EXPECT_NE(worker_id, 0u);
    EXPECT_NE(worker_id, current_thread_id());

    // A thread started some other way has no name until it is given one.
    std::pair<std::string, std::string> names;
    // std::thread bypasses spawn_thread, so nothing has recorded a name before this body runs.
    std::thread plain([&] {
        names.first = current_thread_name();
        set_current_thread_name("main");
        names.second = current_thread_name();
    });
    plain.join();
    EXPECT_EQ(names.first, "<unnamed>");
    EXPECT_EQ(names.second, "main");
}

TEST(ThreadTest, ExceptionEndsThreadAbnormally) {
    EXPECT_FALSE(run_named("failing", 1 << 20, [] { throw std::runtime_error("check failed"); }));
    // An int is no std::exception, so only a catch-all in the thread's start function stops it.
    EXPECT_FALSE(run_named("failing", 1 << 20, [] { throw 42; }));
    EXPECT_TRUE(run_named("passing", 1 << 20, [] {}));
}

TEST(ThreadTest, LargeStackCanBeUsed) {
    // Deep recursion in a test body needs the requested stack, not the platform's default.
    EXPECT_TRUE(run_named("deep", 64u << 20, [] {
        // Takes half of the 64 MiB requested; volatile keeps the writes to both ends from being
        // optimised away.
        volatile char frame[32u << 20];
        frame[0] = 1;
        frame[sizeof frame - 1] = frame[0];
    }));
}

TEST(ThreadTest, UnjoinedThreadIsDetachedOnRelease) {
    std::atomic<bool> ran{false};
    {
        Result<Thread> thread = spawn_thread("detached", 1 << 20, [&] { ran = true; });
        ASSERT_TRUE(thread);
    }
    // Allows at least a second, 1000 sleeps of 1 ms, and stops early once the flag is set.
    for (int i = 0; i < 1000 && !ran; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(ran);
}

TEST(ThreadTest, ParallelismIsKnownHere) { EXPECT_GE(available_parallelism(), 1u); }

}  // namespace
}  // namespace golden::platform
