// Deadlines for waits with a time limit, on the monotonic clock less the time the process stood
// still, stopped by job control: a run stopped with Ctrl-Z stops its tools too, and once it goes on,
// each tool still has the time it had left.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace golden::platform {

using Deadline = std::chrono::steady_clock::time_point;

// Said by the thread that stops the process just before it does, and once the process goes on
// again: from the first to the second, the clock below stands still.
void stop_began();
void stop_ended();

// The clock that deadlines are measured on: the monotonic clock less the time stopped.
Deadline time_running();

// `limit` from now, or the clock's end for a limit beyond it.
inline Deadline deadline_after(std::chrono::milliseconds limit) {
    const Deadline now = time_running();
    if (limit >= std::chrono::duration_cast<std::chrono::milliseconds>(Deadline::max() - now)) {
        return Deadline::max();
    }
    return now + limit;
}

// Whole milliseconds left until the deadline, for a wait: rounded up, so that a wait never ends
// just short of the deadline and spins; 0 once it passed; at most `longest`, the most one wait
// call takes.
inline std::int64_t milliseconds_left(Deadline deadline, std::int64_t longest) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - time_running());
    return std::clamp<std::int64_t>(left.count(), 0, longest);
}

inline bool has_passed(Deadline deadline) { return time_running() >= deadline; }

}  // namespace golden::platform
