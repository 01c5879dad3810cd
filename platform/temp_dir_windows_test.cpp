#include "platform/temp_dir.h"
#include "platform/temp_dir.internal.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows_api.windows.h"

#include <aclapi.h>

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

}  // namespace
}  // namespace golden::platform
