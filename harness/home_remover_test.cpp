/*
 * Checks that homes handed to the remover are gone from disk after wait_for_all(), and equally
 * after its destructor. Each test notes a home's path before moving the home away, then looks for
 * that path once the remover has finished.
 */
#include "harness/home_remover.h"

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace golden {
namespace {

namespace fs = std::filesystem;

// A home as a case leaves it: files a few levels down.
platform::TempDir used_home() {
    platform::Result<platform::TempDir> home = platform::TempDir::create();
    EXPECT_TRUE(home.ok());
    const fs::path inside = home.value().path() / ".tuk" / "vellery" / "testid";
    fs::create_directories(inside);
    std::ofstream(inside / "ready") << "x";
    std::ofstream(home.value().path() / "settings.json") << "{}";
    return std::move(home).value();
}

TEST(HomeRemoverTest, EveryHomeHandedOverFromManyThreadsIsGoneOnceWaitedFor) {
    HomeRemover remover;
    constexpr int kThreads = 4;
    constexpr int kHomesEach = 8;
    // Sized before the threads start, so the references they hold stay valid; each thread appends
    // only to its own vector and needs no lock.
    std::vector<std::vector<fs::path>> paths(kThreads);
    std::vector<std::thread> cases;
    for (int index = 0; index < kThreads; ++index) {
        cases.emplace_back([&remover, &made = paths[index]] {
            for (int home = 0; home < kHomesEach; ++home) {
                platform::TempDir dir = used_home();
                made.push_back(dir.path());
                remover.remove("golden_case", std::move(dir));
            }
        });
    }
    for (std::thread& thread : cases) {
        thread.join();
    }
    // All threads are joined first, so all 32 homes (4 times 8) have been handed over before the
    // wait begins.
    remover.wait_for_all();
    for (const std::vector<fs::path>& made : paths) {
        for (const fs::path& path : made) {
            EXPECT_FALSE(fs::exists(path)) << path;
        }
    }
}

TEST(HomeRemoverTest, RemoverEndsOnlyOnceWhatWasHandedOverIsGone) {
    // Declared outside the block, so the paths outlive the remover, whose destructor runs at the
    // block's end.
    std::vector<fs::path> paths;
    {
        HomeRemover remover;
        for (int home = 0; home < 8; ++home) {
            platform::TempDir dir = used_home();
            paths.push_back(dir.path());
            remover.remove("golden_case", std::move(dir));
        }
    }
    for (const fs::path& path : paths) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
}

TEST(HomeRemoverTest, WaitingWithNothingHandedOverReturnsAtOnce) {
    HomeRemover remover;
    // No thread was ever started, so the wait must end on its condition alone.
    remover.wait_for_all();
}

}  // namespace
}  // namespace golden
