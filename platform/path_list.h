// How lists of paths in environment variables (PATH, TERMINFO_DIRS) are separated.
#pragma once

namespace golden::platform {

// Windows paths contain ':' after the drive letter, so lists there are split at ';'.
#ifdef _WIN32
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr char kPathListSeparator = ':';
#endif

}  // namespace golden::platform
