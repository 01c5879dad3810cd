#include "platform/thread.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

std::string os_name_of_current_thread() {
    char name[64] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    return name;
}

// Runs `body` on a named thread and waits for it; the result of join.
bool run_named(std::string name, std::size_t stack_size, std::function<void()> body) {
    Result<Thread> thread = spawn_thread(std::move(name), stack_size, std::move(body));
    EXPECT_TRUE(thread);
    return thread ? thread.value().join() : false;
}

TEST(ThreadTest, NewThreadCarriesFullNameAndShortenedOsName) {
    struct Case {
        std::string name;
        std::string os_name;
    };
    const Case table[] = {
        {"golden_setup", "golden_setup"},
        {"golden_session_resume", "golden_session_"},
        // 14 ASCII bytes and a two-byte character: the OS name stops before the character.
        {"abcdefghijklmn\xC3\xA9xyz", "abcdefghijklmn"},
    };
    for (const Case& c : table) {
        std::string seen_name;
        std::string seen_os_name;
        EXPECT_TRUE(run_named(c.name, 1 << 20, [&] {
            seen_name = current_thread_name();
            seen_os_name = os_name_of_current_thread();
        }));
        EXPECT_EQ(seen_name, c.name);
        EXPECT_EQ(seen_os_name, c.os_name);
    }
}

TEST(ThreadTest, NamesAndIdsBelongToEachThread) {
    std::uint64_t worker_id = 0;
    ASSERT_TRUE(run_named("worker", 1 << 20, [&] { worker_id = current_thread_id(); }));
    EXPECT_NE(worker_id, current_thread_id());
    EXPECT_EQ(current_thread_id(), static_cast<std::uint64_t>(::getpid()));

    // A thread started some other way has no name until it is given one.
    std::pair<std::string, std::string> names;
    pthread_t plain;
    ASSERT_EQ(::pthread_create(&plain, nullptr, [](void* out) -> void* {
        auto* seen = static_cast<std::pair<std::string, std::string>*>(out);
        seen->first = current_thread_name();
        set_current_thread_name("main");
        seen->second = current_thread_name();
        return nullptr;
    }, &names), 0);
    ::pthread_join(plain, nullptr);
    EXPECT_EQ(names.first, "<unnamed>");
    EXPECT_EQ(names.second, "main");
}

TEST(ThreadTest, ExceptionEndsThreadAbnormally) {
    EXPECT_FALSE(run_named("failing", 1 << 20, [] { throw std::runtime_error("check failed"); }));
    EXPECT_FALSE(run_named("failing", 1 << 20, [] { throw 42; }));
    EXPECT_TRUE(run_named("passing", 1 << 20, [] {}));
}

TEST(ThreadTest, StackSizeIsHonouredAndRoundedToPages) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t requests[] = {8u << 20, (2u << 20) + 1, 1};
    for (std::size_t requested : requests) {
        std::size_t actual = 0;
        EXPECT_TRUE(run_named("stack", requested, [&] {
            pthread_attr_t attributes;
            ASSERT_EQ(::pthread_getattr_np(::pthread_self(), &attributes), 0);
            ::pthread_attr_getstacksize(&attributes, &actual);
            ::pthread_attr_destroy(&attributes);
        }));
        EXPECT_GE(actual, requested);
        EXPECT_GE(actual, static_cast<std::size_t>(PTHREAD_STACK_MIN));
        EXPECT_EQ(actual % static_cast<std::size_t>(page), 0u);
    }
}

TEST(ThreadTest, UnjoinedThreadIsDetachedOnRelease) {
    std::atomic<bool> ran{false};
    {
        Result<Thread> thread = spawn_thread("detached", 1 << 20, [&] { ran = true; });
        ASSERT_TRUE(thread);
    }
    for (int i = 0; i < 1000 && !ran; ++i) ::usleep(1000);
    EXPECT_TRUE(ran);
}

TEST(ThreadTest, ParallelismIsKnownHere) { EXPECT_GE(available_parallelism(), 1u); }

}  // namespace
}  // namespace golden::platform
