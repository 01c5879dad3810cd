/*
 * Deletes sandbox homes on one background thread, in the order they were handed over. Callers
 * queue under mutex_, and a single condition variable serves both the thread waiting for work and
 * wait_for_all() waiting for its end. The deletion itself runs unlocked, so it does not hold up
 * callers.
 */
#include "harness/home_remover.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "harness/left_processes.h"
#include "runner/threads.h"

namespace golden {

void remove_home_now(std::string_view case_name, platform::TempDir home) {
    const std::filesystem::path path = home.path();
    { const platform::TempDir removed = std::move(home); }
    std::error_code error;
    // Looks at the path itself without following a link. A failed lookup also counts as still
    // there.
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found) {
        say_on_standard_error(home_left_line(case_name, path));
    }
}

HomeRemover::~HomeRemover() {
    {
        const std::scoped_lock lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_) {
        thread_->join();
    }
}

void HomeRemover::remove(std::string case_name, platform::TempDir home) {
    std::unique_lock lock(mutex_);
    if (!thread_) {
        platform::Result<platform::Thread> started =
            platform::spawn_thread("home remover", kSmallestMinStack, [this] { remove_in_turn(); });
        if (!started) {
            // thread_ stays empty, so the next call tries to start a thread again.
            lock.unlock();
            remove_home_now(case_name, std::move(home));
            return;
        }
        thread_ = std::move(started).value();
    }
    pending_.push_back({std::move(case_name), std::move(home)});
    lock.unlock();
    changed_.notify_all();
}

void HomeRemover::wait_for_all() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_.empty() && !removing_; });
}

void HomeRemover::remove_in_turn() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return !pending_.empty() || stopping_; });
        // Stopping ends the loop only once the queue is empty.
        if (pending_.empty()) {
            return;
        }
        Removal removal = std::move(pending_.front());
        pending_.pop_front();
        // Set under the same lock as the pop; otherwise wait_for_all() could see an empty queue
        // while this home is still being deleted.
        removing_ = true;
        lock.unlock();
        remove_home_now(removal.case_name, std::move(removal.home));
        lock.lock();
        removing_ = false;
        changed_.notify_all();
    }
}

}  // namespace golden
