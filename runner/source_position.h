// Where a check or a fatal stop stands in the source, taken from the call site.
#pragma once

#include <string_view>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace golden {

struct SourcePosition {
    std::string_view file;
    unsigned line = 0;
    unsigned column = 0;

#if defined(__cpp_lib_source_location)
    static constexpr SourcePosition here(std::source_location at = std::source_location::current()) {
        return {at.file_name(), at.line(), at.column()};
    }
#else
    static constexpr SourcePosition here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                         unsigned column = __builtin_COLUMN()) {
        return {file, line, column};
    }
#endif
};

}  // namespace golden
