/*
 * Checks how Windows error codes become IoErrors, both when given directly and when read from the
 * calling thread's last error. The system text is fetched once and the expected strings are built
 * around it, so only the frame is fixed. Kinds are compared through the internal mapping function,
 * which takes Win32 and Winsock codes alike.
 */
#include "platform/io_error.h"
#include "platform/io_error.internal.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/windows_api.windows.h"

namespace golden::platform {
namespace {

// The system's texts depend on the installed language (and differ under Wine), so the forms are
// checked around whatever text the system gives.
TEST(IoErrorWindowsTest, OsErrorsPrintCodeKindAndOneLineSystemText) {
    const std::string text = os_error_text(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    // Windows system messages normally end in a line break, which would split the one-line forms.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    // Searching backwards from position 0 can only match at the start, so a result of 0 would mean
    // the fallback text came back instead of the system's.
    EXPECT_NE(text.rfind("Unknown error", 0), 0u) << text;

    IoError missing = IoError::from_os(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing.diagnostic(), "Os { code: 2, kind: NotFound, message: \"" + text + "\" }");
    EXPECT_EQ(missing.message(), text + " (os error 2)");
    EXPECT_EQ(missing.os_code(), 2);
}

TEST(IoErrorWindowsTest, LastErrorIsTheThreadsWindowsError) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    // No other Windows call may come between setting the value and reading it, since it could
    // overwrite the thread's last error.
    IoError denied = last_os_error();
    EXPECT_EQ(denied.os_code(), 5);
    EXPECT_EQ(denied.kind(), ErrorKind::PermissionDenied);
}

TEST(IoErrorWindowsTest, WindowsCodesMapToKinds) {
    const std::pair<DWORD, ErrorKind> table[] = {
        {ERROR_FILE_NOT_FOUND, ErrorKind::NotFound},
        {ERROR_PATH_NOT_FOUND, ErrorKind::NotFound},
        {ERROR_ACCESS_DENIED, ErrorKind::PermissionDenied},
        {ERROR_FILE_EXISTS, ErrorKind::AlreadyExists},
        {ERROR_ALREADY_EXISTS, ErrorKind::AlreadyExists},
        {ERROR_BROKEN_PIPE, ErrorKind::BrokenPipe},
        {ERROR_NO_DATA, ErrorKind::BrokenPipe},
        {ERROR_INVALID_PARAMETER, ErrorKind::InvalidInput},
        {ERROR_DIR_NOT_EMPTY, ErrorKind::DirectoryNotEmpty},
        {ERROR_DIRECTORY, ErrorKind::NotADirectory},
        {ERROR_DISK_FULL, ErrorKind::StorageFull},
        {ERROR_FILENAME_EXCED_RANGE, ErrorKind::InvalidFilename},
        {ERROR_NOT_ENOUGH_MEMORY, ErrorKind::OutOfMemory},
        {ERROR_NOT_SAME_DEVICE, ErrorKind::CrossesDevices},
        {ERROR_WRITE_PROTECT, ErrorKind::ReadOnlyFilesystem},
        {ERROR_CALL_NOT_IMPLEMENTED, ErrorKind::Unsupported},
        {WSAEWOULDBLOCK, ErrorKind::WouldBlock},
        {WSAECONNREFUSED, ErrorKind::ConnectionRefused},
        {ERROR_INVALID_FUNCTION, ErrorKind::Uncategorized},
    };
    for (const auto& [code, kind] : table) {
        // DWORD is unsigned, hence the cast; the codes listed fit an int unchanged.
        EXPECT_EQ(kind_name(kind_of_os_error(static_cast<int>(code))), kind_name(kind)) << "code " << code;
    }
}

}  // namespace
}  // namespace golden::platform
