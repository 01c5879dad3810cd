/*
 * Checks the file functions against a real temporary directory, with expectations that hold on
 * every platform. The first group covers plain reads, writes and OutputFile; the second covers
 * atomic replacement and also lists the directory to catch files left behind. Cases whose error
 * kind differs between systems are tested in the per-platform test files.
 */
#include "platform/files.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/temp_dir.h"

namespace golden::platform {
namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with a directory of its
// own.
class FilesTest : public testing::Test {
protected:
    TempDir dir = TempDir::create().value();
};

TEST_F(FilesTest, WrittenBytesReadBackExactlyAndRewriteTruncates) {
    auto path = dir.path() / "data.bin";
    // The length is given because the text holds a zero byte, where a plain C string would end:
    // four letters, the newline, the zero and 0xFF make 7.
    std::string bytes("line\n\0\xFF", 7);
    // With the 7 bytes before it this makes 200007, more than three chunks of 65536, so read_file
    // has to join at least four reads.
    bytes += std::string(200000, 'x');  // longer than one read
    ASSERT_TRUE(write_file(path, bytes));
    Result<std::string> read = read_file(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value(), bytes);

    // Five bytes over 200007: without truncation the old tail would still follow them.
    ASSERT_TRUE(write_file(path, "short"));
    EXPECT_EQ(read_file(path).value(), "short");
}

TEST_F(FilesTest, OutputFileAppendsEachWriteInOrder) {
    auto path = dir.path() / "log.txt";
    {
        Result<OutputFile> file = OutputFile::create(path);
        ASSERT_TRUE(file);
        // Writing through the moved-to object shows that the open file went with the move, and
        // that the emptied source does not close it.
        OutputFile moved = std::move(file.value());
        ASSERT_TRUE(moved.write("one "));
        ASSERT_TRUE(moved.write("two\n"));
    }
    // Read only after the inner scope has ended and closed the file.
    EXPECT_EQ(read_file(path).value(), "one two\n");
}

TEST_F(FilesTest, FailuresComeBackAsOsErrors) {
    Result<std::string> missing = read_file(dir.path() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);

    // Here the parent directory is missing, not just the file. Windows has a separate code for
    // that, and it must map to the same kind.
    Result<OutputFile> no_parent = OutputFile::create(dir.path() / "no" / "file");
    ASSERT_FALSE(no_parent);
    EXPECT_EQ(no_parent.error().kind(), ErrorKind::NotFound);
}

TEST_F(FilesTest, CreateNewRefusesAnExistingName) {
    auto path = dir.path() / "taken";
    ASSERT_TRUE(write_file(path, "first"));
    Result<OutputFile> again = OutputFile::create_new(path);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind(), ErrorKind::AlreadyExists);
    // The refused call must not have truncated the file.
    EXPECT_EQ(read_file(path).value(), "first");
}

// Adds a listing of the directory, so that a test can tell whether a write left more than its
// target.
class AtomicWriteTest : public FilesTest {
protected:
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(AtomicWriteTest, CreatesThenReplacesLeavingNoOtherFile) {
    auto path = dir.path() / "golden.stdout";
    // The explicit length of 19 keeps the final zero byte: 17 characters of text, then 0xFF and
    // the zero.
    const std::string bytes("no final newline \xFF\0", 19);
    ASSERT_TRUE(write_file_atomic(path, bytes));
    EXPECT_EQ(read_file(path).value(), bytes);

    ASSERT_TRUE(write_file_atomic(path, "0\n"));
    EXPECT_EQ(read_file(path).value(), "0\n");
    // Empty contents must still replace the old file, not be skipped as nothing to write.
    ASSERT_TRUE(write_file_atomic(path, ""));
    EXPECT_EQ(read_file(path).value(), "");
    EXPECT_EQ(entries(), std::vector<std::string>{"golden.stdout"});
}

// A directory in the target's place cannot be replaced by a file: the error comes back, the
// directory keeps what it holds and no temporary file stays behind.
TEST_F(AtomicWriteTest, FailedReplaceLeavesTargetAndNoTemporaryFile) {
    auto target = dir.path() / "occupied";
    std::filesystem::create_directory(target);
    ASSERT_TRUE(write_file(target / "inside", "kept"));
    EXPECT_FALSE(write_file_atomic(target, "new"));
    EXPECT_EQ(read_file(target / "inside").value(), "kept");
    EXPECT_EQ(entries(), std::vector<std::string>{"occupied"});
}

TEST_F(AtomicWriteTest, MissingDirectoryIsNotFound) {
    Status written = write_file_atomic(dir.path() / "no" / "file", "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), ErrorKind::NotFound);
    // The failed write must not have created the missing parent "no" either.
    EXPECT_TRUE(entries().empty());
}

}  // namespace
}  // namespace golden::platform
