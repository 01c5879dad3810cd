#include "runner/threads.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <variant>

#include "runner/capture.h"
#include "runner/decimal.h"

namespace golden {

std::size_t parse_min_stack(const std::optional<std::string>& value) {
    if (!value) {
        return kDefaultMinStack;
    }
    const auto parsed = parse_decimal(*value, SIZE_MAX);
    if (const auto* bytes = std::get_if<std::uint64_t>(&parsed)) {
        return std::max(static_cast<std::size_t>(*bytes), kSmallestMinStack);
    }
    return kDefaultMinStack;
}

std::size_t min_stack_size() {
    static const std::size_t kSize = parse_min_stack(platform::env_var("GOLDEN_MIN_STACK"));
    return kSize;
}

platform::Result<platform::Thread> start_thread(std::string name, std::function<void()> body) {
    // Taken here, on the starting thread: the new thread's output joins its starter's.
    CaptureTarget inherited = current_capture_target();
    return platform::spawn_thread(std::move(name), min_stack_size(),
                                  [inherited = std::move(inherited), body = std::move(body)] {
                                      set_capture_target(inherited);
                                      // However the body ends: the thread's record of its target is freed by hand.
                                      struct RemoveTarget {
                                          ~RemoveTarget() { set_capture_target(nullptr); }
                                      } remove_target;
                                      body();
                                  });
}

}  // namespace golden
