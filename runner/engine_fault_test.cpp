// The engine's resources at scale, on every platform: a thousand homes made at once.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/temp_dir.h"
#include "platform/testing.h"

namespace golden {
namespace {

namespace fs = std::filesystem;

using testing_support::entry_count;

// Eight threads making 125 homes each give the 1000. Each home must lie directly under the scoped
// temporary directory, so counting that directory's entries shows both that all were made and, at
// the end, that none is left.
TEST(EngineFaultHomes, ThousandHomesMadeAtOnceAreDistinctEmptyAndAllGoneAfterRelease) {
    testing_support::ScopedTemporaryDirectory temporary;
    constexpr std::size_t kThreads = 8;
    constexpr std::size_t kPerThread = 125;
    // Both vectors get their eight slots before any thread starts, and thread t touches only slot
    // t, so the threads need no lock and no outer reallocation can move a slot in use.
    std::vector<std::vector<platform::TempDir>> homes(kThreads);
    std::vector<std::string> errors(kThreads);
    {
        std::latch start(kThreads);
        std::vector<std::thread> makers;
        for (std::size_t t = 0; t < kThreads; ++t) {
            makers.emplace_back([&, t] {
                // Holds each thread until all eight have arrived, so that the creations overlap
                // instead of running one thread after another.
                start.arrive_and_wait();
                for (std::size_t i = 0; i < kPerThread; ++i) {
                    auto home = platform::TempDir::create();
                    if (!home) {
                        errors[t] = home.error().diagnostic();
                        return;
                    }
                    homes[t].push_back(std::move(home).value());
                }
            });
        }
        for (std::thread& maker : makers) {
            maker.join();
        }
    }
    std::set<fs::path> paths;
    for (std::size_t t = 0; t < kThreads; ++t) {
        EXPECT_EQ(errors[t], "");
        for (const platform::TempDir& home : homes[t]) {
            paths.insert(home.path());
            EXPECT_EQ(home.path().parent_path(), temporary.path());
            EXPECT_TRUE(fs::is_directory(home.path()) && fs::is_empty(home.path())) << home.path();
        }
    }
    // The set drops duplicates, so two homes sharing a path would leave fewer than 1000.
    EXPECT_EQ(paths.size(), kThreads * kPerThread);
    EXPECT_EQ(entry_count(temporary.path()), kThreads * kPerThread);

    // Released from several threads at once as well, as cases ending together do.
    std::vector<std::thread> releasers;
    for (std::size_t t = 0; t < kThreads; ++t) {
        // Clearing destroys the TempDir objects, and the count after the joins expects their
        // directories gone with them.
        releasers.emplace_back([&homes, t] { homes[t].clear(); });
    }
    for (std::thread& releaser : releasers) {
        releaser.join();
    }
    EXPECT_EQ(entry_count(temporary.path()), 0u);
}

}  // namespace
}  // namespace golden
