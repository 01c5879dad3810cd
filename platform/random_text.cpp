/*
 * Builds random strings with one Mersenne Twister per thread, so concurrent calls share no state
 * and need no lock.
 */
#include "platform/random_text.h"

#include <random>

namespace golden::platform {

std::string random_text(std::string_view alphabet, std::size_t count) {
    // Trivially destructible, as thread-locals here must be (see thread.windows.cpp).
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    // Both bounds are inclusive, hence the - 1; `alphabet` must not be empty.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        text += alphabet[pick(generator)];
    }
    return text;
}

}  // namespace golden::platform
