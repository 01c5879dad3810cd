#include "platform/io_error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

TEST(IoErrorTest, OsErrorsPrintCodeKindAndSystemText) {
    IoError missing = IoError::from_os(ENOENT);
    EXPECT_EQ(missing.diagnostic(), "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }");
    EXPECT_EQ(missing.message(), "No such file or directory (os error 2)");
    EXPECT_EQ(missing.kind(), ErrorKind::NotFound);
    EXPECT_EQ(missing.os_code(), 2);

    IoError denied = IoError::from_os(EACCES);
    EXPECT_EQ(denied.diagnostic(), "Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }");
    EXPECT_EQ(denied.message(), "Permission denied (os error 13)");
}

TEST(IoErrorTest, CustomErrorsPrintKindAndOwnText) {
    IoError invalid = IoError::with_text(ErrorKind::InvalidData, "stream did not contain valid UTF-8");
    EXPECT_EQ(invalid.diagnostic(),
              "Custom { kind: InvalidData, error: \"stream did not contain valid UTF-8\" }");
    EXPECT_EQ(invalid.message(), "stream did not contain valid UTF-8");
    EXPECT_FALSE(invalid.os_code().has_value());

    IoError quoted = IoError::with_text(ErrorKind::Other, "say \"hi\" \\ bye");
    EXPECT_EQ(quoted.diagnostic(), "Custom { kind: Other, error: \"say \\\"hi\\\" \\\\ bye\" }");
    EXPECT_EQ(quoted.message(), "say \"hi\" \\ bye");

    EXPECT_EQ(IoError::with_text(ErrorKind::Other, "").diagnostic(), "Custom { kind: Other, error: \"\" }");
}

TEST(IoErrorTest, BareKindPrintsNameAndDescription) {
    IoError error = IoError::from_kind(ErrorKind::UnexpectedEof);
    EXPECT_EQ(error.diagnostic(), "Kind(UnexpectedEof)");
    EXPECT_EQ(error.message(), "unexpected end of file");
}

TEST(IoErrorTest, OsCodesMapToKinds) {
    const std::pair<int, ErrorKind> table[] = {
        {ENOENT, ErrorKind::NotFound},          {EPERM, ErrorKind::PermissionDenied},
        {EACCES, ErrorKind::PermissionDenied},  {EEXIST, ErrorKind::AlreadyExists},
        {EAGAIN, ErrorKind::WouldBlock},        {ENOSPC, ErrorKind::StorageFull},
        {EPIPE, ErrorKind::BrokenPipe},         {ENOTDIR, ErrorKind::NotADirectory},
        {EISDIR, ErrorKind::IsADirectory},      {ENOTEMPTY, ErrorKind::DirectoryNotEmpty},
        {EROFS, ErrorKind::ReadOnlyFilesystem}, {ELOOP, ErrorKind::FilesystemLoop},
        {EINVAL, ErrorKind::InvalidInput},      {EINTR, ErrorKind::Interrupted},
        {ETXTBSY, ErrorKind::ExecutableFileBusy}, {ENAMETOOLONG, ErrorKind::InvalidFilename},
        {E2BIG, ErrorKind::ArgumentListTooLong}, {ENOMEM, ErrorKind::OutOfMemory},
        {EBUSY, ErrorKind::ResourceBusy},       {EXDEV, ErrorKind::CrossesDevices},
        {ETIMEDOUT, ErrorKind::TimedOut},       {ECONNREFUSED, ErrorKind::ConnectionRefused},
        {ENOSYS, ErrorKind::Unsupported},       {EDOM, ErrorKind::Uncategorized},
    };
    for (const auto& [code, kind] : table) {
        EXPECT_EQ(kind_name(kind_of_os_error(code)), kind_name(kind)) << "errno " << code;
    }
}

TEST(IoErrorTest, UnknownCodeStillHasAText) {
    EXPECT_EQ(IoError::from_os(123456).message(), "Unknown error 123456 (os error 123456)");
}

}  // namespace
}  // namespace golden::platform
