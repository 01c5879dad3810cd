// Deadlines for waits with a time limit, on the monotonic clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace golden::platform {

using Deadline = std::chrono::steady_clock::time_point;

// `limit` from now, or the clock's end for a limit beyond it.
inline Deadline deadline_after(std::chrono::milliseconds limit) {
    const Deadline now = std::chrono::steady_clock::now();
    if (limit >= std::chrono::duration_cast<std::chrono::milliseconds>(Deadline::max() - now)) {
        return Deadline::max();
    }
    return now + limit;
}

// Whole milliseconds left until the deadline, for a wait: rounded up, so that a wait never ends
// just short of the deadline and spins; 0 once it passed; at most `longest`, the most one wait
// call takes.
inline std::int64_t milliseconds_left(Deadline deadline, std::int64_t longest) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::clamp<std::int64_t>(left.count(), 0, longest);
}

inline bool has_passed(Deadline deadline) { return std::chrono::steady_clock::now() >= deadline; }

}  // namespace golden::platform
