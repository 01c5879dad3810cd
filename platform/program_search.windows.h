// Which programs the search of the program search path passes over on Windows.
#pragma once

#include <string_view>

namespace golden::platform {

// A bash.exe in the system folder (System32) or in a folder named WindowsApps, where the app
// aliases live, is the WSL launcher: it starts a Linux shell, which finds no program at a Windows
// path (C:/work/vell.exe).
// Names and folders compare as Windows compares them, either separator taken.
bool is_wsl_launcher(std::wstring_view path, std::wstring_view system_directory);

}  // namespace golden::platform
