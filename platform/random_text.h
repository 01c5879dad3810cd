// Random names for temporary files and directories.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace golden::platform {

// `count` characters picked at random from `alphabet`, from one generator for the process
// that the system's random source seeds when it is first used.
std::string random_text(std::string_view alphabet, std::size_t count);

// `count` characters picked from `alphabet`, each drawn from the system's random source itself:
// for a secret, which no other output of the process (such as the names above) may give away.
std::string unpredictable_text(std::string_view alphabet, std::size_t count);

}  // namespace golden::platform
