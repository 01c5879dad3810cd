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
    int makers_under_way = 0;
    std::vector<std::filesystem::path> paths;
    std::vector<LiveTool> tools;
    bool removal_done = false;

    // Lets a maker begin, counted as under way, after `register_first` has run under the lock; once
    // the register has closed, holds the thread instead.
    template <typename RegisterFirst>
    void begin_making(RegisterFirst register_first) {
        std::unique_lock guard(lock);
        if (closed) {
            guard.unlock();
            hold_until_process_ends();
        }
        ++makers_under_way;
        register_first();
    }

    // Ends a maker's turn. `settle` runs under the lock, told whether the register closed while the
    // maker ran; a maker that found it closed is then held for good.
    template <typename Settle>
    void end_making(Settle settle) {
        bool closed_meanwhile = false;
        {
            std::lock_guard guard(lock);
            --makers_under_way;
            closed_meanwhile = closed;
            settle(closed_meanwhile);
        }
        changed.notify_all();
        if (closed_meanwhile) {
            hold_until_process_ends();
        }
    }
};

LiveResourceRegister::LiveResourceRegister() : state_(std::make_shared<State>()) {}

void LiveResourceRegister::create_path(const std::filesystem::path& path, const std::function<bool()>& create) {
    state_->begin_making([&] { state_->paths.push_back(path); });
    const bool made = create();
    state_->end_making([&](bool) {
        if (!made) {
            erase_one(state_->paths, path);
        }
    });
}

void LiveResourceRegister::create_inside(const std::function<void()>& create) {
    state_->begin_making([] {});
    create();
    state_->end_making([](bool) {});
}

void LiveResourceRegister::remove_path(const std::filesystem::path& path) {
    std::lock_guard guard(state_->lock);
    erase_one(state_->paths, path);
}

void LiveResourceRegister::start_tool(const std::function<std::optional<LiveTool>()>& start) {
    state_->begin_making([] {});
    const std::optional<LiveTool> started = start();
    state_->end_making([&](bool closed_meanwhile) {
        if (!started) {
            return;
        }
        // Not reaped yet, so its id names no one else.
        if (closed_meanwhile) {
            end_live_tool(*started);
        } else {
            state_->tools.push_back(*started);
        }
    });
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
        signal_live_tool_group(tool, signal);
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
    // A file-system call under way cannot be cut short, and what it makes after the removal would
    // be left: the removal waits for it, and the bound is extended by that wait.
    const auto makers_wait_start = std::chrono::steady_clock::now();
    state_->changed.wait_for(guard, kMakerPatience, [this] { return state_->makers_under_way == 0; });
    const auto deadline = start + bound + (std::chrono::steady_clock::now() - makers_wait_start);
    std::vector<std::filesystem::path> paths = std::exchange(state_->paths, {});
    if (paths.empty()) {
        return;
    }
    state_->removal_done = false;
    guard.unlock();

    // On a thread of its own: a removal stuck on a slow or hung file system must not hold the
    // exit past the bound.
    std::thread([state = state_, paths = std::move(paths)] {
        for (const std::filesystem::path& path : paths) {
            remove_directory_tree(path);
        }
        {
            std::lock_guard done_guard(state->lock);
            state->removal_done = true;
        }
        state->changed.notify_all();
    }).detach();

    guard.lock();
    state_->changed.wait_until(guard, deadline, [this] { return state_->removal_done; });
}

LiveResourceRegister& live_resources() {
    static auto* const kProcessRegister = new LiveResourceRegister();
    return *kProcessRegister;
}

}  // namespace golden::platform
