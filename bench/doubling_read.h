// The loop a plain C program keeps a child's output with, shared by both platforms' baseline: one
// buffer that realloc doubles, read into straight, every byte kept.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace golden::bench {

// Reads with `read_some(buffer, room)` (how many bytes it read into `buffer`, at most `room`; 0 or
// less at the end) until the end, into a buffer that starts at 64 KiB and doubles when full. How
// many bytes it kept; it stops early, keeping what it has, when the buffer cannot grow.
template <typename ReadSome>
std::size_t read_into_doubling_buffer(ReadSome read_some) {
    constexpr std::size_t kFirstCapacity = 64 << 10;
    char* kept = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    for (;;) {
        if (size == capacity) {
            const std::size_t grown_capacity = capacity == 0 ? kFirstCapacity : capacity * 2;
            char* grown = static_cast<char*>(std::realloc(kept, grown_capacity));
            if (grown == nullptr) {
                break;
            }
            kept = grown;
            capacity = grown_capacity;
        }
        const auto count = read_some(kept + size, capacity - size);
        if (count <= 0) {
            break;
        }
        size += static_cast<std::size_t>(count);
    }
    std::free(kept);
    return size;
}

}  // namespace golden::bench
