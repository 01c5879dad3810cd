// The runner's own record of thread names, shared by the platform thread implementations.
#pragma once

namespace golden::platform {

// Frees the calling thread's name record; the thread-start functions call it as their thread ends.
void release_current_thread_name();

}  // namespace golden::platform
