// What the Windows file units share; no other file of the project needs it.
#pragma once

#include <filesystem>

#include "platform/files.internal.h"
#include "platform/result.h"
#include "platform/windows_api.windows.h"

namespace golden::platform::windows {

using platform::Streams;

// CreateFileW with every sharing mode, keeping the handle only when it names a file on disk (or a
// stream, when accepted); anything else is refused ("not a regular file").
// `existed`, when given, says whether OPEN_ALWAYS found the file there.
Result<HANDLE> open_regular_file(const std::filesystem::path& path, DWORD access, DWORD disposition,
                                 Streams streams = Streams::refused, DWORD flags = FILE_ATTRIBUTE_NORMAL,
                                 bool* existed = nullptr);

}  // namespace golden::platform::windows
