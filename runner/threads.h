// Threads started by the runner or by test bodies: named, with the configured stack size, and
// inheriting the starter's capture target.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/env.h"
#include "platform/thread.h"

namespace golden {

inline constexpr std::size_t kDefaultMinStack = 2 * 1024 * 1024;

// What the suite's own code needs on a case thread, with headroom: a whole run, its failures
// reported with backtraces, needs under 16 KiB in a Debug build once no large buffer sits on the
// stack.
inline constexpr std::size_t kSmallestMinStack = 256 * 1024;

// The stack size from GOLDEN_MIN_STACK, or 2 MiB when it is unset, not text or not a number. The
// variable names a minimum: a smaller value gives the smallest stack the suite runs on.
std::size_t parse_min_stack(const std::optional<std::string>& value);
// Read once per process, on first use.
std::size_t min_stack_size();

platform::Result<platform::Thread> start_thread(std::string name, std::function<void()> body);

}  // namespace golden
