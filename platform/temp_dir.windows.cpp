#include "platform/temp_dir.h"
#include "platform/temp_dir.internal.h"

#include "platform/windows_api.windows.h"

#include <sddl.h>

namespace golden::platform {

namespace {

// Full control for the directory's owner and the system, inherited by everything inside, and
// nothing inherited from the parent: the directory is the owner's alone even when the temporary
// directory is shared.
constexpr wchar_t kOwnerOnly[] = L"D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;SY)";

}  // namespace

Status create_private_directory(const std::filesystem::path& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kOwnerOnly, SDDL_REVISION_1, &descriptor, nullptr)) {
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
