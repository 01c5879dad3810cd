#include "platform/backtrace.h"

// The C++ runtime's own interface; the compilers of both platforms provide it.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace golden::platform {

std::string current_exception_type_name() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) {
        return "<unknown>";
    }
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? demangled.get() : type->name();
}

}  // namespace golden::platform
