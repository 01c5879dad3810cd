#include "platform/temp_dir.h"
#include "platform/temp_dir.internal.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/windows_api.windows.h"

#include <aclapi.h>
#include <winioctl.h>

namespace golden::platform {
namespace {

// TempDir::create retries on AlreadyExists alone, so the Windows codes must map to it.
TEST(TempDirWindowsTest, PrivateDirectoryReportsTakenNamesAndMissingParents) {
    TempDir dir = TempDir::create().value();
    const std::filesystem::path inner = dir.path() / "inner";
    ASSERT_TRUE(create_private_directory(inner));
    EXPECT_TRUE(std::filesystem::is_directory(inner));

    Status taken = create_private_directory(inner);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind(), ErrorKind::AlreadyExists);

    Status no_parent = create_private_directory(dir.path() / "missing" / "inner");
    ASSERT_FALSE(no_parent);
    EXPECT_EQ(no_parent.error().kind(), ErrorKind::NotFound);
}

struct LocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// The token's user, which the directory must name itself: the owner-rights SID has no
// counterpart in Wine's Unix permissions.
std::vector<unsigned char> process_user() {
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    EXPECT_TRUE(::GetTokenInformation(token, TokenUser, user.data(), size, &size));
    ::CloseHandle(token);
    return user;
}

// In either order: Wine lists the system first. Wine keeps no protection flag either, so
// that the DACL's independence of the parent cannot be seen here.
TEST(TempDirWindowsTest, PrivateDirectoryGrantsTheUserAndTheSystemAlone) {
    TempDir dir = TempDir::create().value();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoW(dir.path().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                      &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    const std::unique_ptr<void, LocalFreer> owned(descriptor);
    ASSERT_NE(dacl, nullptr);
    ASSERT_EQ(dacl->AceCount, 2);

    const std::vector<unsigned char> user = process_user();
    ASSERT_FALSE(user.empty());
    SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    ASSERT_TRUE(::AllocateAndInitializeSid(&nt_authority, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
    const std::unique_ptr<void, decltype(&::FreeSid)> owned_system(system, &::FreeSid);
    bool user_granted = false;
    bool system_granted = false;
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* ace = nullptr;
        ASSERT_TRUE(::GetAce(dacl, index, &ace));
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << index;
        EXPECT_EQ(allowed->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
                  OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)
            << index;
        EXPECT_EQ(allowed->Mask, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS)) << index;
        PSID granted = &allowed->SidStart;
        user_granted = user_granted || ::EqualSid(granted, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
        system_granted = system_granted || ::EqualSid(granted, system);
    }
    EXPECT_TRUE(user_granted);
    EXPECT_TRUE(system_granted);
}

namespace fs = std::filesystem;

// The junction's reparse data: the target in the system's form, then an empty name to print.
struct MountPointData {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD target_offset;
    WORD target_length;
    WORD print_offset;
    WORD print_length;
    wchar_t names[MAX_PATH * 2];
};

bool make_junction(const fs::path& link, const fs::path& target) {
    const std::wstring name = L"\\??\\" + target.native();
    if (name.size() + 2 > MAX_PATH * 2 || !::CreateDirectoryW(link.c_str(), nullptr)) {
        return false;
    }
    HANDLE directory = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    MountPointData data{};
    data.tag = IO_REPARSE_TAG_MOUNT_POINT;
    data.target_length = static_cast<WORD>(name.size() * sizeof(wchar_t));
    data.print_offset = static_cast<WORD>(data.target_length + sizeof(wchar_t));
    std::memcpy(data.names, name.data(), data.target_length);
    data.data_length = static_cast<WORD>(4 * sizeof(WORD) + data.print_offset + sizeof(wchar_t));
    DWORD returned = 0;
    const bool made =
        directory != INVALID_HANDLE_VALUE && ::DeviceIoControl(directory, FSCTL_SET_REPARSE_POINT, &data,
                                                               8 + data.data_length, nullptr, 0, &returned, nullptr);
    if (directory != INVALID_HANDLE_VALUE) {
        ::CloseHandle(directory);
    }
    if (!made) {
        ::RemoveDirectoryW(link.c_str());
    }
    return made;
}

using UnixFileName = char*(CDECL*)(LPCWSTR);
using DosFileName = WCHAR*(CDECL*)(LPCSTR);

// Starts a program of the Unix side under Wine with Unix paths for arguments; false elsewhere.
// Wine gives no handle that tells when such a program has ended: the caller watches for its effect.
bool run_unix_program(const char* program, const std::vector<fs::path>& paths, const wchar_t* option) {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto unix_name =
        reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")));
    const auto dos_name =
        reinterpret_cast<DosFileName>(reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_dos_file_name")));
    if (unix_name == nullptr || dos_name == nullptr) {
        return false;
    }
    WCHAR* program_path = dos_name(program);
    if (program_path == nullptr) {
        return false;
    }
    std::wstring line = std::wstring(L"\"") + program_path + L"\" " + option;
    ::HeapFree(::GetProcessHeap(), 0, program_path);
    for (const fs::path& path : paths) {
        char* name = unix_name(path.c_str());
        if (name == nullptr) {
            return false;
        }
        line += L" \"" + widen(name) + L"\"";
        ::HeapFree(::GetProcessHeap(), 0, name);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return false;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return true;
}

// A link to a directory, taken away again when the test ends: a junction, as any user may make
// one on Windows; under Wine, which makes none, a symbolic link of the Unix side, which it shows
// as a reparse point.
// Whether the path holds a reparse point, once a program of the Unix side has had ample time to make
// or remove it; polled, since nothing else tells when that program is done.
bool becomes_link(const fs::path& path, bool wanted) {
    constexpr ULONGLONG kPatienceMilliseconds = 60000;
    const ULONGLONG start = ::GetTickCount64();
    while (true) {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        const bool link = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (link == wanted || ::GetTickCount64() - start > kPatienceMilliseconds) {
            return link;
        }
        ::Sleep(10);
    }
}

class DirectoryLink {
public:
    DirectoryLink(fs::path link, const fs::path& target) : link_(std::move(link)) {
        if (make_junction(link_, target)) {
            kind_ = Kind::junction;
        } else if (run_unix_program("/bin/ln", {target, link_}, L"-s") && becomes_link(link_, true)) {
            kind_ = Kind::unix_link;
        }
    }
    DirectoryLink(const DirectoryLink&) = delete;
    DirectoryLink& operator=(const DirectoryLink&) = delete;
    ~DirectoryLink() {
        if (::GetFileAttributesW(link_.c_str()) == INVALID_FILE_ATTRIBUTES) {
            return;
        }
        if (kind_ == Kind::unix_link) {
            if (run_unix_program("/bin/rm", {link_}, L"-f")) {
                becomes_link(link_, false);
            }
        } else if (kind_ == Kind::junction) {
            ::RemoveDirectoryW(link_.c_str());
        }
    }

    bool made() const { return kind_ != Kind::none; }

private:
    enum class Kind { none, junction, unix_link };
    fs::path link_;
    Kind kind_ = Kind::none;
};

// A tool may leave a junction in its home, or put one in the home's place: the removal takes the
// link away, never what it leads to.
TEST(TempDirWindowsTest, RemovalNeverGoesThroughALink) {
    struct Case {
        const char* label;
        bool home_replaced;
    };
    for (const Case c : {Case{"link inside the home", false}, Case{"home replaced by a link", true}}) {
        TempDir outside = TempDir::create().value();
        ASSERT_TRUE(write_file(outside.path() / "kept", "x")) << c.label;
        fs::create_directory(outside.path() / "inner");
        ASSERT_TRUE(write_file(outside.path() / "inner" / "kept", "x")) << c.label;
        std::optional<DirectoryLink> link;
        fs::path home_path;
        {
            TempDir home = TempDir::create().value();
            home_path = home.path();
            ASSERT_TRUE(write_file(home.path() / "file", "x")) << c.label;
            if (c.home_replaced) {
                fs::remove_all(home.path());
            }
            link.emplace(c.home_replaced ? home.path() : home.path() / "link", outside.path());
            if (!link->made()) {
                GTEST_SKIP() << "no way to make a link to a directory here";
            }
        }
        EXPECT_TRUE(fs::exists(outside.path() / "kept")) << c.label;
        EXPECT_TRUE(fs::exists(outside.path() / "inner" / "kept")) << c.label;
        EXPECT_FALSE(fs::exists(home_path / "file")) << c.label;
        link.reset();
        remove_directory_tree(home_path);
    }
}

// A tool may make its files read-only, as a version-control tool makes its objects.
TEST(TempDirWindowsTest, RemovalTakesReadOnlyFiles) {
    fs::path path;
    {
        TempDir dir = TempDir::create().value();
        path = dir.path();
        fs::create_directory(path / "objects");
        ASSERT_TRUE(write_file(path / "objects" / "object", "x"));
        ASSERT_TRUE(::SetFileAttributesW((path / "objects" / "object").c_str(), FILE_ATTRIBUTE_READONLY));
    }
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace golden::platform
