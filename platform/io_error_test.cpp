/*
 * Checks the two texts of an IoError for the sources that need no particular system: a kind with
 * its own text, a bare kind, and a code the system has no message for.
 */
#include "platform/io_error.h"

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

TEST(IoErrorTest, CustomErrorsPrintKindAndOwnText) {
    IoError invalid = IoError::with_text(ErrorKind::InvalidData, "stream did not contain valid UTF-8");
    EXPECT_EQ(invalid.diagnostic(), "Custom { kind: InvalidData, error: \"stream did not contain valid UTF-8\" }");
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

TEST(IoErrorTest, UnknownCodeStillHasAText) {
    // The number appears twice: in the fallback text and again in the suffix.
    EXPECT_EQ(IoError::from_os(123456).message(), "Unknown error 123456 (os error 123456)");
}

}  // namespace
}  // namespace golden::platform
