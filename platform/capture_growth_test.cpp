#include "platform/capture_growth.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kUnbounded = SIZE_MAX;

TEST(CaptureGrowthTest, CapacityForOneAppend) {
    struct Case {
        std::size_t size;
        std::size_t capacity;
        std::size_t count;
        std::size_t ceiling;
        std::size_t expected;
    };
    const std::vector<Case> cases{
        // The bytes fit: nothing changes.
        {0, 15, 15, kUnbounded, 15},
        {3 * kMiB, 4 * kMiB, kMiB, 256 * kMiB, 4 * kMiB},
        // Small buffers double, or take what is needed, and never pass the ceiling.
        {10, 15, 64, kUnbounded, 74},
        {kMiB, kMiB, 64 << 10, kUnbounded, 2 * kMiB},
        {kMiB, kMiB, 64 << 10, kMiB + 100, kMiB + 100},
        // Reaching the threshold, the buffer takes the whole ceiling at once.
        {2 * kMiB, 2 * kMiB, 1, 256 * kMiB, 256 * kMiB},
        {kWholeReservationFrom - 1, kWholeReservationFrom - 1, 1, 256 * kMiB, 256 * kMiB},
        {3 * kMiB, 3 * kMiB, 2 * kMiB, 5 * kMiB + 7, 5 * kMiB + 7},
        // Without a bound, or with a bound beyond the largest reservation, the largest is taken.
        {4 * kMiB, 4 * kMiB, 1, kUnbounded, kLargestReservation},
        {4 * kMiB, 4 * kMiB, 1, std::size_t{1} << 40, kLargestReservation},
        // Past the largest reservation, the buffer doubles again.
        {kLargestReservation, kLargestReservation, 1, kUnbounded, 2 * kLargestReservation},
        {kLargestReservation, kLargestReservation, 1, kLargestReservation + 9, kLargestReservation + 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(captured_capacity(c.size, c.capacity, c.count, c.ceiling), c.expected)
            << "size " << c.size << ", capacity " << c.capacity << ", count " << c.count << ", ceiling " << c.ceiling;
    }
}

// What a capture of `total` bytes in reads of `read` bytes allocates once its buffer is large:
// the capacities it grows to from the threshold on.
std::vector<std::size_t> large_capacities(std::size_t total, std::size_t read, std::size_t ceiling) {
    std::vector<std::size_t> grown;
    std::size_t size = 0;
    std::size_t capacity = 15;
    while (size < total) {
        const std::size_t count = std::min(read, total - size);
        const std::size_t next = captured_capacity(size, capacity, count, ceiling);
        EXPECT_GE(next, size + count);
        EXPECT_LE(next, ceiling);
        if (next != capacity && next >= kWholeReservationFrom) {
            grown.push_back(next);
        }
        capacity = next;
        size += count;
    }
    return grown;
}

TEST(CaptureGrowthTest, LargeOutputIsGrownOnceUpToItsBound) {
    // Under the suite's default bound, 100 MB in 64 KiB reads: one large buffer, never copied
    // again, instead of one per doubling.
    EXPECT_EQ(large_capacities(100'000'000, 64 << 10, 256 * kMiB), std::vector<std::size_t>{256 * kMiB});
    // A read that does not end on the threshold, and a bound the output reaches exactly.
    EXPECT_EQ(large_capacities(9 * kMiB + 3, 65'521, 9 * kMiB + 3), std::vector<std::size_t>{9 * kMiB + 3});
    // Without a bound: the largest reservation, then doubling past it.
    EXPECT_EQ(large_capacities(kLargestReservation + 1, 64 * kMiB, kUnbounded),
              (std::vector<std::size_t>{kLargestReservation, 2 * kLargestReservation}));
}

}  // namespace
}  // namespace golden::platform
