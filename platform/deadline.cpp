#include "platform/deadline.h"

#include <atomic>

namespace golden::platform {

namespace {

using Rep = std::chrono::steady_clock::duration::rep;

// The time of every stop that has ended, and the start of one under way (0: none).
std::atomic<Rep> time_stopped{0};
std::atomic<Rep> stop_under_way_since{0};

Rep monotonic_now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

void stop_began() { stop_under_way_since.store(monotonic_now()); }

void stop_ended() {
    time_stopped.fetch_add(monotonic_now() - stop_under_way_since.load());
    stop_under_way_since.store(0);
}

Deadline time_running() {
    // Read in the order opposite to stop_ended's writes: a reader that sees no stop under way sees
    // its time counted; one that sees both counts a stop twice for a moment, which only delays.
    const Rep under_way_since = stop_under_way_since.load();
    const Rep now = under_way_since != 0 ? under_way_since : monotonic_now();
    return Deadline(std::chrono::steady_clock::duration(now - time_stopped.load()));
}

}  // namespace golden::platform
