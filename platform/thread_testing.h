// Test helper for the thread tests of every platform: a body run on a thread of a given name.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/thread.h"

namespace golden::testing_support {

// Runs `body` on a named thread and waits for it; the result of join.
inline bool run_named(std::string name, std::size_t stack_size, std::function<void()> body) {
    platform::Result<platform::Thread> thread = platform::spawn_thread(std::move(name), stack_size, std::move(body));
    EXPECT_TRUE(thread);
    return thread ? thread.value().join() : false;
}

}  // namespace golden::testing_support
