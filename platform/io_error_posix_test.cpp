/*
 * Checks how an errno value becomes an IoError: the kind it is sorted under and the two texts
 * built from it. The expected strings are exact, so they depend on the system's own errno numbers
 * and its English wording. The mapping to kinds is also tested directly through the internal
 * header, without building an IoError.
 */
#include "platform/io_error.h"
#include "platform/io_error.internal.h"

#include <cerrno>
#include <utility>

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

TEST(IoErrorTest, OsErrorsPrintCodeKindAndSystemText) {
    IoError missing = IoError::from_os(ENOENT);
    // The diagnostic quotes the system text and keeps the code in a field; message() drops the
    // quotes and appends the code as "(os error 2)".
    EXPECT_EQ(missing.diagnostic(), "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }");
    EXPECT_EQ(missing.message(), "No such file or directory (os error 2)");
    EXPECT_EQ(missing.kind(), ErrorKind::NotFound);
    EXPECT_EQ(missing.os_code(), 2);

    IoError denied = IoError::from_os(EACCES);
    EXPECT_EQ(denied.diagnostic(), "Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }");
    EXPECT_EQ(denied.message(), "Permission denied (os error 13)");
}

TEST(IoErrorTest, OsCodesMapToKinds) {
    // EPERM and EACCES share one kind, and EDOM shows that a code without a kind of its own falls
    // to Uncategorized.
    const std::pair<int, ErrorKind> table[] = {
        {ENOENT, ErrorKind::NotFound},
        {EPERM, ErrorKind::PermissionDenied},
        {EACCES, ErrorKind::PermissionDenied},
        {EEXIST, ErrorKind::AlreadyExists},
        {EAGAIN, ErrorKind::WouldBlock},
        {ENOSPC, ErrorKind::StorageFull},
        {EPIPE, ErrorKind::BrokenPipe},
        {ENOTDIR, ErrorKind::NotADirectory},
        {EISDIR, ErrorKind::IsADirectory},
        {ENOTEMPTY, ErrorKind::DirectoryNotEmpty},
        {EROFS, ErrorKind::ReadOnlyFilesystem},
        {ELOOP, ErrorKind::FilesystemLoop},
        {EINVAL, ErrorKind::InvalidInput},
        {EINTR, ErrorKind::Interrupted},
        {ETXTBSY, ErrorKind::ExecutableFileBusy},
        {ENAMETOOLONG, ErrorKind::InvalidFilename},
        {E2BIG, ErrorKind::ArgumentListTooLong},
        {ENOMEM, ErrorKind::OutOfMemory},
        {EBUSY, ErrorKind::ResourceBusy},
        {EXDEV, ErrorKind::CrossesDevices},
        {ETIMEDOUT, ErrorKind::TimedOut},
        {ECONNREFUSED, ErrorKind::ConnectionRefused},
        {ENOSYS, ErrorKind::Unsupported},
        {EDOM, ErrorKind::Uncategorized},
    };
    for (const auto& [code, kind] : table) {
        // Comparing names makes a failure print readable words.
        EXPECT_EQ(kind_name(kind_of_os_error(code)), kind_name(kind)) << "errno " << code;
    }
}

}  // namespace
}  // namespace golden::platform
