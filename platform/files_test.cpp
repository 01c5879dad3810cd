#include "platform/files.h"

#include <gtest/gtest.h>

#include "platform/temp_dir.h"

namespace golden::platform {
namespace {

class FilesTest : public testing::Test {
protected:
    TempDir dir = TempDir::create().value();
};

TEST_F(FilesTest, WrittenBytesReadBackExactlyAndRewriteTruncates) {
    auto path = dir.path() / "data.bin";
    std::string bytes("line\n\0\xFF", 7);
    bytes += std::string(200000, 'x');  // longer than one read
    ASSERT_TRUE(write_file(path, bytes));
    Result<std::string> read = read_file(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value(), bytes);

    ASSERT_TRUE(write_file(path, "short"));
    EXPECT_EQ(read_file(path).value(), "short");
}

TEST_F(FilesTest, OutputFileAppendsEachWriteInOrder) {
    auto path = dir.path() / "log.txt";
    {
        Result<OutputFile> file = OutputFile::create(path);
        ASSERT_TRUE(file);
        OutputFile moved = std::move(file.value());
        ASSERT_TRUE(moved.write("one "));
        ASSERT_TRUE(moved.write("two\n"));
    }
    EXPECT_EQ(read_file(path).value(), "one two\n");
}

TEST_F(FilesTest, FailuresComeBackAsOsErrors) {
    Result<std::string> missing = read_file(dir.path() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);

    Result<OutputFile> no_parent = OutputFile::create(dir.path() / "no" / "file");
    ASSERT_FALSE(no_parent);
    EXPECT_EQ(no_parent.error().kind(), ErrorKind::NotFound);
}

}  // namespace
}  // namespace golden::platform
