#include "platform/temp_dir.h"
#include "platform/temp_dir.internal.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/windows_api.windows.h"

#include <sddl.h>

namespace golden::platform {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};

// The user this process runs as, in the string form of a security descriptor ("S-1-5-21-...").
Result<std::wstring> read_user_sid() {
    HANDLE token_handle = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token_handle)) {
        return last_os_error();
    }
    const std::unique_ptr<void, HandleCloser> token(token_handle);
    DWORD size = 0;
    ::GetTokenInformation(token_handle, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    if (size == 0 || !::GetTokenInformation(token_handle, TokenUser, user.data(), size, &size)) {
        return last_os_error();
    }
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, &text)) {
        return last_os_error();
    }
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

// Full control for the process's user and the system, inherited by everything inside, and
// nothing inherited from the parent: the directory is the user's alone even when the temporary
// directory is shared. The user by its own SID, as the system names a profile's owner: Wine maps
// that to the owner's permissions of the Unix directory, while the owner-rights SID maps to none,
// and a user who is not root could not enter the directory.
Result<std::wstring> user_only_descriptor() {
    static const Result<std::wstring> kUserSid = read_user_sid();
    if (!kUserSid) {
        return kUserSid.error();
    }
    return L"D:P(A;OICI;FA;;;" + kUserSid.value() + L")(A;OICI;FA;;;SY)";
}

}  // namespace

Status create_private_directory(const std::filesystem::path& path) {
    const Result<std::wstring> text = user_only_descriptor();
    if (!text) {
        return text.error();
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.value().c_str(), SDDL_REVISION_1, &descriptor,
                                                                nullptr)) {
        return last_os_error();
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const bool made = ::CreateDirectoryW(path.c_str(), &attributes);
    const DWORD error = ::GetLastError();
    ::LocalFree(descriptor);
    if (!made) {
        return IoError::from_os(static_cast<int>(error));
    }
    return {};
}

}  // namespace golden::platform
