// What Windows reads from the suite's and the stand-in tool's executables before they run: the
// application manifest (long paths, UTF-8 as the ANSI code page, the systems they are made for)
// and the version resource that Explorer and the installers show.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace golden {
namespace {

struct Program {
    const char* path;
    std::wstring_view file_name;
};

const Program kPrograms[] = {{GOLDEN_VELL_PATH, L"golden_vell.exe"}, {STAND_IN_VELL_PATH, L"vell.exe"}};

std::wstring wide_path(const char* utf8) { return platform::path_from_utf8(utf8).wstring(); }

// The manifest resource as its bytes; nothing when the program has none.
std::optional<std::string> embedded_manifest(const std::wstring& program) {
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&::FreeLibrary)> module(
        ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE),
        &::FreeLibrary);
    if (!module) {
        return std::nullopt;
    }
    HRSRC found = ::FindResourceW(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    HGLOBAL loaded = found == nullptr ? nullptr : ::LoadResource(module.get(), found);
    const void* bytes = loaded == nullptr ? nullptr : ::LockResource(loaded);
    if (bytes == nullptr) {
        return std::nullopt;
    }
    return std::string(static_cast<const char*>(bytes), ::SizeofResource(module.get(), found));
}

// One value of the version resource's US English strings; nothing when there is none.
std::optional<std::wstring> version_text(const std::wstring& program, std::wstring_view name) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<unsigned char> info(size);
    if (!::GetFileVersionInfoW(program.c_str(), 0, size, info.data())) {
        return std::nullopt;
    }
    const std::wstring key = L"\\StringFileInfo\\040904B0\\" + std::wstring(name);
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) {
        return std::nullopt;
    }
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);  // without its terminating null
}

TEST(WindowsResourcesTest, ManifestAllowsLongPathsUtf8AndNamesWindows10And11) {
    for (const Program& program : kPrograms) {
        const std::optional<std::string> manifest = embedded_manifest(wide_path(program.path));
        ASSERT_TRUE(manifest) << program.path;
        for (std::string_view setting :
             {"<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
              "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>",
              "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
              "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"}) {
            EXPECT_NE(manifest->find(setting), std::string::npos) << program.path << " lacks " << setting;
        }
    }
}

TEST(WindowsResourcesTest, VersionResourceNamesTheProgram) {
    for (const Program& program : kPrograms) {
        const std::wstring path = wide_path(program.path);
        EXPECT_EQ(version_text(path, L"OriginalFilename"), std::wstring(program.file_name)) << program.path;
        EXPECT_EQ(version_text(path, L"ProductName"), std::wstring(L"golden_vell")) << program.path;
        EXPECT_EQ(version_text(path, L"ProductVersion"), std::wstring(L"0.1.0")) << program.path;
        EXPECT_TRUE(version_text(path, L"FileDescription").has_value()) << program.path;
    }
}

}  // namespace
}  // namespace golden
