#include "platform/live_resources.h"

#include <atomic>
#include <filesystem>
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
    live.make_home(
        home, [&] { return fs::create_directories(home / "inner") && write_file(home / "inner" / "file", "x").ok(); });
}

TEST(LiveResourceRegisterTest, CleanUpRemovesTheHomesStillRegisteredAndNoOthers) {
    const TempDir parent = TempDir::create().value();
    const fs::path registered = parent.path() / "registered";
    const fs::path released = parent.path() / "released";
    LiveResourceRegister live;
    make_filled_home(live, registered);
    make_filled_home(live, released);
    live.remove_home(released);

    live.clean_up(2s);
    EXPECT_FALSE(fs::exists(registered));
    EXPECT_TRUE(fs::exists(released / "inner" / "file"));
}

TEST(LiveResourceRegisterTest, OnceCleanedUpItMakesNoHomeAndStartsNoTool) {
    const TempDir parent = TempDir::create().value();
    const fs::path late = parent.path() / "late";
    // The callers are held for good, as the process is about to end: they run on threads of
    // their own, left behind when the test ends.
    auto live = std::make_shared<LiveResourceRegister>();
    live->clean_up(2s);
    auto asked = std::make_shared<std::atomic<bool>>(false);
    std::thread([live, asked, late] { live->make_home(late, [&] { return *asked = true; }); }).detach();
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

}  // namespace
}  // namespace golden::platform
