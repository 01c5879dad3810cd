// How a captured output stream's buffer grows as a child writes: the rule run_process follows on
// POSIX, apart from it so that it can be exercised on its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace golden::platform {

// From this size on, a stream is taken to be large: its buffer is grown once to all it may come
// to hold, instead of doubling and copying what it holds at every step.
inline constexpr std::size_t kWholeReservationFrom = std::size_t{4} << 20;
// The most a buffer is grown to in one step, so that a stream without a bound (or with a bound of
// hundreds of gigabytes) asks the system for no more than this; past it, the buffer doubles again.
inline constexpr std::size_t kLargestReservation = std::size_t{1} << 30;

// The capacity a buffer holding `size` bytes in `capacity` takes so that `count` more bytes fit,
// when the stream may come to hold at most `ceiling` bytes (at least size + count); `capacity`
// when they fit already. Below kWholeReservationFrom the buffer doubles, as most runs write little
// and a reservation of the whole bound would only cost the system calls; a buffer that reaches
// it grows at once to the ceiling, at most kLargestReservation. What is reserved but never
// written takes address space only: the system provides memory where it is first written.
std::size_t captured_capacity(std::size_t size, std::size_t capacity, std::size_t count, std::size_t ceiling);

// The most a stream holding `held` bytes may come to hold when the run may still write `left`
// bytes: their sum, or the largest size where that has no value (an unbounded run).
inline std::size_t stream_ceiling(std::size_t held, std::size_t left) {
    return left > SIZE_MAX - held ? SIZE_MAX : held + left;
}

}  // namespace golden::platform
