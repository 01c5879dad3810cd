// What a failure report can say about where it happened: the stack of the calling thread, and the
// type of an exception that carries no text.
#pragma once

#include <string>
#include <vector>

namespace golden::platform {

// Lines of the calling thread's stack, innermost first; empty where the platform gives none.
std::vector<std::string> capture_backtrace();

// The demangled type of the exception being handled; only valid inside a catch block.
std::string current_exception_type_name();

}  // namespace golden::platform
