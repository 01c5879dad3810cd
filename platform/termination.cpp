/*
 * Holds one process-wide flag, never cleared once set, that end_process reads to choose its
 * ending.
 */
#include "platform/termination.h"

#include <atomic>

namespace golden::platform {

namespace {

std::atomic<bool> threads_left_running{false};

}  // namespace

void note_threads_left_running() { threads_left_running = true; }

bool threads_were_left_running() { return threads_left_running; }

}  // namespace golden::platform
