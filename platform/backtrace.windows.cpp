#include "platform/backtrace.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/windows_api.windows.h"

namespace golden::platform {

namespace {

// "module+0xoffset" for code inside a loaded image, else the bare address.
std::string module_frame(void* address) {
    char text[64];
    MEMORY_BASIC_INFORMATION region;
    wchar_t path[MAX_PATH];
    if (::VirtualQuery(address, &region, sizeof region) == sizeof region && region.Type == MEM_IMAGE &&
        ::GetModuleFileNameW(static_cast<HMODULE>(region.AllocationBase), path, MAX_PATH) != 0) {
        std::wstring_view file = path;
        file.remove_prefix(std::min(file.size(), file.find_last_of(L"\\/") + 1));
        std::snprintf(
            text, sizeof text, "+0x%llx",
            static_cast<unsigned long long>(static_cast<char*>(address) - static_cast<char*>(region.AllocationBase)));
        return narrow(file) + text;
    }
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    return text;
}

}  // namespace

std::vector<std::string> capture_backtrace() {
    constexpr DWORD kMaxFrames = 62;
    void* frames[kMaxFrames];
    // Frame 0 is this function; the caller's frame comes first.
    const USHORT count = ::CaptureStackBackTrace(1, kMaxFrames, frames, nullptr);
    std::vector<std::string> lines;
    lines.reserve(count);
    for (USHORT i = 0; i < count; ++i) {
        if (frames[i] == nullptr)
            break;  // past the outermost frame that has a return address
        lines.push_back(module_frame(frames[i]));
    }
    return lines;
}

}  // namespace golden::platform
