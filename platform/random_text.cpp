#include "platform/random_text.h"

#include <mutex>
#include <random>

namespace golden::platform {

namespace {

// One generator for the process, seeded from the system's random source when a name is first
// needed: seeding is costly, and a generator per thread would seed on every thread that makes one.
class SharedGenerator {
public:
    std::size_t pick(std::size_t below) {
        const std::scoped_lock lock(mutex_);
        if (!seeded_) {
            std::random_device device;
            std::seed_seq seed{device(), device(), device(), device()};
            generator_.seed(seed);
            seeded_ = true;
        }
        return std::uniform_int_distribution<std::size_t>(0, below - 1)(generator_);
    }

private:
    std::mutex mutex_;
    bool seeded_ = false;
    std::mt19937_64 generator_;
};

SharedGenerator& shared_generator() {
    // Never destroyed: a thread that outlives the end of main may still make a name.
    static SharedGenerator* const kGenerator = new SharedGenerator();
    return *kGenerator;
}

}  // namespace

std::string random_text(std::string_view alphabet, std::size_t count) {
    SharedGenerator& generator = shared_generator();
    std::string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        text += alphabet[generator.pick(alphabet.size())];
    }
    return text;
}

std::string unpredictable_text(std::string_view alphabet, std::size_t count) {
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        text += alphabet[pick(device)];
    }
    return text;
}

}  // namespace golden::platform
