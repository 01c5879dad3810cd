#include "platform/live_resources.h"
#include "platform/live_resources.internal.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/temp_dir.h"

namespace golden::platform {

namespace {

// Part of the bound given to the tools' owners to see their tools end (and so stop writing into
// the homes) before the homes go.
constexpr int kToolWaitSharePercent = 40;

template <typename Item>
void erase_one(std::vector<Item>& items, const Item& item) {
    if (auto found = std::find(items.begin(), items.end(), item); found != items.end()) {
        items.erase(found);
    }
}

}  // namespace

struct LiveResourceRegister::State {
    const std::int64_t owner = current_process_id();
    // Held through a whole clean-up: a second one waits for the first to be done.
    std::mutex clean_up_lock;
    std::mutex lock;
    std::condition_variable changed;
    bool closed = false;
    std::vector<std::filesystem::path> homes;
    std::vector<LiveTool> tools;
    bool removal_done = false;
};

LiveResourceRegister::LiveResourceRegister() : state_(std::make_shared<State>()) {}

void LiveResourceRegister::make_home(const std::filesystem::path& home, const std::function<bool()>& make) {
    std::unique_lock guard(state_->lock);
    if (state_->closed) {
        guard.unlock();
        hold_until_process_ends();
    }
    if (make()) {
        state_->homes.push_back(home);
    }
}

void LiveResourceRegister::start_tool(const std::function<std::optional<LiveTool>()>& start) {
    std::unique_lock guard(state_->lock);
    if (state_->closed) {
        guard.unlock();
        hold_until_process_ends();
    }
    if (std::optional<LiveTool> started = start()) {
        state_->tools.push_back(*started);
    }
}

void LiveResourceRegister::remove_home(const std::filesystem::path& home) {
    std::lock_guard guard(state_->lock);
    erase_one(state_->homes, home);
}

bool LiveResourceRegister::remove_tool(LiveTool tool) {
    bool open = false;
    {
        std::lock_guard guard(state_->lock);
        erase_one(state_->tools, tool);
        open = !state_->closed;
    }
    state_->changed.notify_all();
    return open;
}

void LiveResourceRegister::hold_until_process_ends() {
    while (true) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

void LiveResourceRegister::forward_signal_to_tool_groups(int signal) {
    std::lock_guard guard(state_->lock);
    for (const LiveTool& tool : state_->tools) {
        if (tool.own_group) {
            signal_live_tool_group(tool, signal);
        }
    }
}

void LiveResourceRegister::clean_up(std::chrono::milliseconds bound) {
    if (current_process_id() != state_->owner) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    std::lock_guard whole_clean_up(state_->clean_up_lock);
    std::unique_lock guard(state_->lock);
    state_->closed = true;
    for (const LiveTool& tool : state_->tools) {
        end_live_tool(tool);
    }
    state_->changed.wait_until(guard, start + bound * kToolWaitSharePercent / 100,
                               [this] { return state_->tools.empty(); });
    std::vector<std::filesystem::path> homes = std::exchange(state_->homes, {});
    if (homes.empty()) {
        return;
    }
    state_->removal_done = false;
    guard.unlock();

    // On a thread of its own: a removal stuck on a slow or hung file system must not hold the
    // exit past the bound.
    std::thread([state = state_, homes = std::move(homes)] {
        for (const std::filesystem::path& home : homes) {
            remove_directory_tree(home);
        }
        {
            std::lock_guard done_guard(state->lock);
            state->removal_done = true;
        }
        state->changed.notify_all();
    }).detach();

    guard.lock();
    state_->changed.wait_until(guard, start + bound, [this] { return state_->removal_done; });
}

LiveResourceRegister& live_resources() {
    static auto* const kProcessRegister = new LiveResourceRegister();
    return *kProcessRegister;
}

}  // namespace golden::platform
