// What io_error.cpp asks of each platform's io_error file; no other file of the project needs it.
#pragma once

#include <string>

#include "platform/io_error.h"

namespace golden::platform {

// Implemented once per platform (io_error.posix.cpp, io_error.windows.cpp).
ErrorKind kind_of_os_error(int code);
std::string os_error_text(int code);
int last_os_error_code();

}  // namespace golden::platform
