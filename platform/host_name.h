// The name of the machine the program runs on, as the results file of a run records it.
#pragma once

#include <string>

#include "platform/result.h"

namespace golden::platform {

// The host name as UTF-8 text.
Result<std::string> host_name();

}  // namespace golden::platform
