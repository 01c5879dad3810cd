/*
 * Tracks who still has to settle a started thread: a non-null handle_ means neither join nor
 * detach has happened. Both empty it, so a later detach does nothing and a later join returns
 * false.
 */
#include "platform/thread.h"

#include <utility>

namespace golden::platform {

Thread::Thread(OwnedOsHandle handle) : handle_(std::move(handle)) {}

Thread::Thread(Thread&&) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        // Moving over handle_ would only free the OsHandle, so the old thread is detached first.
        if (joinable()) {
            detach();
        }
        handle_ = std::move(other.handle_);
    }
    return *this;
}

Thread::~Thread() {
    if (joinable()) {
        detach();
    }
}

bool Thread::join() {
    if (!handle_) {
        return false;
    }
    const bool ended_normally = join_os_thread(*handle_);
    handle_.reset();
    return ended_normally;
}

void Thread::detach() {
    if (!handle_) {
        return;
    }
    detach_os_thread(*handle_);
    handle_.reset();
}

}  // namespace golden::platform
