#include "vell/binary_streams.h"

// POSIX streams never translate line ends: nothing to change.
void use_binary_standard_streams() {}
