#include "platform/temp_dir.h"
#include "platform/temp_dir.internal.h"

#include <memory>
#include <string>
#include <utility>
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

// A name that a listing gives for the directory itself or its parent.
bool is_dot_entry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Whether the file is its only name; a directory always is.
bool has_one_link(const std::wstring& path, bool directory) {
    if (directory) {
        return true;
    }
    HANDLE file =
        ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const std::unique_ptr<void, HandleCloser> owned(file);
    BY_HANDLE_FILE_INFORMATION information;
    return ::GetFileInformationByHandle(file, &information) && information.nNumberOfLinks == 1;
}

// A read-only file or directory refuses removal until the attribute is cleared; a file with
// other links keeps it, since the attribute is shared with them.
bool remove_entry(const std::wstring& path, DWORD attributes) {
    const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const auto remove = [&] { return directory ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str()); };
    if (remove()) {
        return true;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0 || !has_one_link(path, directory) ||
        !::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
        return false;
    }
    return remove();
}

}  // namespace

// A junction or link to a directory reads as a directory to std::filesystem on Windows, and
// remove_all would empty what it leads to: here every reparse point is removed as it stands, the
// link alone, and only real directories are entered. The walk keeps its own stack, so that a deep
// tree cannot exhaust a small thread stack.
void remove_directory_tree(const std::filesystem::path& root) {
    struct Directory {
        std::wstring path;
        bool listed;
    };
    std::vector<Directory> pending{{root.native(), false}};
    while (!pending.empty()) {
        const std::wstring directory = pending.back().path;
        // Looked at again when its turn comes: a running process may have put a link in its place.
        const DWORD attributes = ::GetFileAttributesW(directory.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            pending.pop_back();
            continue;
        }
        if (pending.back().listed || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            remove_entry(directory, attributes);
            pending.pop_back();
            continue;
        }
        pending.back().listed = true;
        WIN32_FIND_DATAW found;
        HANDLE listing = ::FindFirstFileExW((directory + L"\\*").c_str(), FindExInfoBasic, &found,
                                            FindExSearchNameMatch, nullptr, 0);
        if (listing == INVALID_HANDLE_VALUE) {
            continue;
        }
        do {
            if (is_dot_entry(found.cFileName)) {
                continue;
            }
            std::wstring entry = directory + L'\\' + found.cFileName;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                pending.push_back({std::move(entry), false});
            } else {
                remove_entry(entry, found.dwFileAttributes);
            }
        } while (::FindNextFileW(listing, &found));
        ::FindClose(listing);
    }
}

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
