// Sandbox homes removed off the cases' threads: removing a tree can wait on the disk, and a case
// that waited for it would hold its worker's place meanwhile.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "platform/temp_dir.h"
#include "platform/thread.h"

namespace golden {

class HomeRemover {
public:
    HomeRemover() = default;
    HomeRemover(const HomeRemover&) = delete;
    HomeRemover& operator=(const HomeRemover&) = delete;
    // Waits for every home handed over.
    ~HomeRemover();

    // Removes the case's home on the remover's thread, started with the first, and says on
    // standard error when it could not; on the calling thread when no thread can be started. The
    // home stays in the register of live resources until it is gone, so that a run which ends
    // meanwhile still removes it.
    void remove(std::string case_name, platform::TempDir home);
    // Returns once every home handed over so far is removed and its failure said.
    void wait_for_all();

private:
    struct Removal {
        std::string case_name;
        platform::TempDir home;
    };

    void remove_in_turn();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Removal> pending_;
    bool removing_ = false;
    bool stopping_ = false;
    std::optional<platform::Thread> thread_;
};

// Removes the home at once and says on standard error, for the case, when it is still there.
void remove_home_now(std::string_view case_name, platform::TempDir home);

}  // namespace golden
