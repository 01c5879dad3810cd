// What thread.posix.cpp asks of the system's own thread file (thread.linux.cpp); no other file of
// the project needs it.
#pragma once

#include <string>

namespace golden::platform {

// Gives the calling thread `name` where debuggers and tools like top show it, cut to what the
// system keeps; failing to set it changes nothing else.
void set_os_thread_name(const std::string& name);

}  // namespace golden::platform
