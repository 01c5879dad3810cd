/*
 * Takes the return addresses of the calling thread's stack and turns each into a line of text
 * through the execinfo functions. Failure at either step gives an empty list, so a caller needs no
 * error path.
 */
#include "platform/backtrace.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace golden::platform {

std::vector<std::string> capture_backtrace() {
    constexpr int kMaxFrames = 128;
    void* frames[kMaxFrames];
    int count = ::backtrace(frames, kMaxFrames);
    if (count <= 0) {
        return {};
    }
    // The pointers and their strings share one malloc'd block: a single free releases everything,
    // so the lines are copied out before it goes.
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
    if (!symbols) {
        return {};
    }
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    // Frame 0 is this function; the caller's frame comes first.
    for (int i = 1; i < count; ++i) {
        lines.emplace_back(symbols.get()[i]);
    }
    return lines;
}

}  // namespace golden::platform
