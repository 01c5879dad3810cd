/*
 * Works out a buffer's next capacity from sizes alone, without allocating anything itself.
 */
#include "platform/capture_growth.h"

#include <algorithm>

namespace golden::platform {

std::size_t captured_capacity(std::size_t size, std::size_t capacity, std::size_t count, std::size_t ceiling) {
    const std::size_t needed = size + count;
    if (needed <= capacity) {
        return capacity;
    }
    const std::size_t doubled = std::max(capacity * 2, needed);
    // A full 2 MiB buffer needing one more byte doubles to 4 MiB, which is no longer below the
    // threshold.
    if (doubled < kWholeReservationFrom || needed > kLargestReservation) {
        return std::min(doubled, ceiling);
    }
    return std::max(std::min(ceiling, kLargestReservation), needed);
}

}  // namespace golden::platform
