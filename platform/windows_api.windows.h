// The one place that pulls in the Windows API, plus the UTF-8 <-> UTF-16 conversions every
// Windows call site needs. Include this instead of <windows.h> anywhere in the platform layer.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace golden::platform {

// UTF-8 to UTF-16; invalid UTF-8 sequences become U+FFFD.
std::wstring widen(std::string_view utf8);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);
// True when every surrogate in the text is part of a pair.
bool is_valid_utf16(std::wstring_view utf16);

}  // namespace golden::platform
