#include "platform/backtrace.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace golden::platform {

std::vector<std::string> capture_backtrace() {
    constexpr int max_frames = 128;
    void* frames[max_frames];
    int count = ::backtrace(frames, max_frames);
    if (count <= 0) return {};
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count),
                                                         &std::free);
    if (!symbols) return {};
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    // Frame 0 is this function; the caller's frame comes first.
    for (int i = 1; i < count; ++i) lines.emplace_back(symbols.get()[i]);
    return lines;
}

}  // namespace golden::platform
