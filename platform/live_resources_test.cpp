#include "platform/live_resources.h"

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/temp_dir.h"

namespace golden::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Makes a home with something in it through the register; the home lies inside a TempDir, so
// that the test leaves nothing behind whatever the register does.
void make_filled_home(LiveResourceRegister& live, const fs::path& home) {
    live.create_path(home, [&] { return fs::create_directory(home); });
    live.create_inside(
        [&] { ASSERT_TRUE(fs::create_directory(home / "inner") && write_file(home / "inner" / "file", "x").ok()); });
}

TEST(LiveResourceRegisterTest, CleanUpRemovesThePathsStillRegisteredAndNoOthers) {
    const TempDir parent = TempDir::create().value();
    const fs::path registered = parent.path() / "registered";
    const fs::path released = parent.path() / "released";
    const fs::path file = parent.path() / "file";
    const fs::path not_made = parent.path() / "not-made";
    LiveResourceRegister live;
    make_filled_home(live, registered);
    make_filled_home(live, released);
    live.remove_path(released);
    live.create_path(file, [&] { return write_file(file, "x").ok(); });
    // Another's directory that happens to bear the name: taken off again when the maker fails.
    ASSERT_TRUE(fs::create_directory(not_made));
    live.create_path(not_made, [] { return false; });

    live.clean_up(2s);
    EXPECT_FALSE(fs::exists(registered));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(released / "inner" / "file"));
    EXPECT_TRUE(fs::exists(not_made));
}

TEST(LiveResourceRegisterTest, OnceCleanedUpItMakesNothingAndStartsNoTool) {
    const TempDir parent = TempDir::create().value();
    const fs::path late = parent.path() / "late";
    // The callers are held for good, as the process is about to end: they run on threads of
    // their own, left behind when the test ends.
    auto live = std::make_shared<LiveResourceRegister>();
    live->clean_up(2s);
    auto asked = std::make_shared<std::atomic<bool>>(false);
    std::thread([live, asked, late] { live->create_path(late, [&] { return *asked = true; }); }).detach();
    std::thread([live, asked] { live->create_inside([&] { *asked = true; }); }).detach();
    std::thread([live, asked] {
        live->start_tool([&] {
            *asked = true;
            return std::optional<LiveTool>();
        });
    }).detach();
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(*asked);
    EXPECT_FALSE(fs::exists(late));
}

// A maker stands for a slow file system: it makes its path only once the test lets it.
struct StuckMaker {
    std::promise<void> entered;
    std::promise<void> go_ahead;
};

// Starts a thread that makes `path` through the register as soon as the stuck maker is let go;
// returns once that thread is inside the maker. The thread is left behind when the test ends: once
// the register has closed it is held for good.
std::shared_ptr<StuckMaker> start_stuck_maker(const std::shared_ptr<LiveResourceRegister>& live, const fs::path& path) {
    auto maker = std::make_shared<StuckMaker>();
    std::thread([live, maker, path] {
        live->create_path(path, [&] {
            maker->entered.set_value();
            maker->go_ahead.get_future().wait();
            return fs::create_directory(path);
        });
    }).detach();
    maker->entered.get_future().wait();
    return maker;
}

TEST(LiveResourceRegisterTest, AMakerUnderWayHoldsUpNoOtherUser) {
    const TempDir parent = TempDir::create().value();
    const fs::path stuck = parent.path() / "stuck";
    const fs::path other = parent.path() / "other";
    auto live = std::make_shared<LiveResourceRegister>();
    const std::shared_ptr<StuckMaker> maker = start_stuck_maker(live, stuck);

    auto others = std::async(std::launch::async, [live, other] {
        live->create_path(other, [&] { return fs::create_directory(other); });
        live->create_inside([] {});
        live->remove_path(other);
        live->start_tool([] { return std::optional<LiveTool>(); });
    });
    EXPECT_EQ(others.wait_for(5s), std::future_status::ready) << "the register was locked while a maker ran";
    maker->go_ahead.set_value();
    others.wait();
    live->clean_up(2s);
    EXPECT_FALSE(fs::exists(stuck));
    fs::remove(other);
}

TEST(LiveResourceRegisterTest, CleanUpWaitsForAMakerUnderWayAndRemovesWhatItMade) {
    const TempDir parent = TempDir::create().value();
    const fs::path home = parent.path() / "home";
    auto live = std::make_shared<LiveResourceRegister>();
    const std::shared_ptr<StuckMaker> maker = start_stuck_maker(live, home);

    // The bound is short; the maker under way is waited for beyond it.
    auto clean_up = std::async(std::launch::async, [live] { live->clean_up(50ms); });
    EXPECT_EQ(clean_up.wait_for(300ms), std::future_status::timeout) << "the clean-up did not wait for the maker";
    maker->go_ahead.set_value();
    EXPECT_EQ(clean_up.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(fs::exists(home)) << "the home made during the clean-up was left";
}

}  // namespace
}  // namespace golden::platform
