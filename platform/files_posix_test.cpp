#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/temp_dir.h"
#include "platform/touch.h"

namespace golden::platform {
namespace {

// Opening a directory for writing is refused with its own kind.
TEST(FilesPlatformTest, WritingOverADirectoryFailsWithIsADirectory) {
    TempDir dir = TempDir::create().value();
    Status into_directory = write_file(dir.path(), "x");
    ASSERT_FALSE(into_directory);
    EXPECT_EQ(into_directory.error().kind(), ErrorKind::IsADirectory);
}

// A fifo under the name, with nobody at its other end or with a reader there: every opener answers
// at once instead of waiting, and leaves it as it was. Reading and touching want a regular file;
// an output takes a pipe that someone reads (`--logfile /dev/stdout` of a piped run) and refuses
// one that nobody reads, whose writer would wait for ever.
TEST(FilesPlatformTest, AFifoIsAnsweredAtOnceByEveryOpener) {
    TempDir dir = TempDir::create().value();
    const std::filesystem::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto refused = [](const IoError& error) { return error.message() == "not a regular file"; };
    for (const bool with_reader : {false, true}) {
        const int reader = with_reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        ASSERT_EQ(with_reader, reader >= 0);
        const Result<std::string> read = read_file(fifo);
        ASSERT_FALSE(read);
        EXPECT_TRUE(refused(read.error())) << read.error().diagnostic();
        const Result<Touched> touched = touch_file(fifo);
        ASSERT_FALSE(touched);
        EXPECT_TRUE(refused(touched.error())) << touched.error().diagnostic();
        Result<OutputFile> created = OutputFile::create(fifo);
        Result<OutputFile> appended = OutputFile::append(fifo);
        if (with_reader) {
            ASSERT_TRUE(created) << created.error().diagnostic();
            ASSERT_TRUE(appended) << appended.error().diagnostic();
            ASSERT_TRUE(created.value().write("made "));
            ASSERT_TRUE(appended.value().write("added"));
            char received[16] = {};
            EXPECT_EQ(::read(reader, received, sizeof received), 10);
            EXPECT_EQ(std::string(received), "made added");
            ::close(reader);
        } else {
            ASSERT_FALSE(created);
            EXPECT_TRUE(refused(created.error())) << created.error().diagnostic();
            ASSERT_FALSE(appended);
            EXPECT_TRUE(refused(appended.error())) << appended.error().diagnostic();
        }
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    }
}

// A file made new is never made through a link, dangling or not: the name is taken.
TEST(FilesPlatformTest, CreateNewNeverWritesThroughALink) {
    TempDir dir = TempDir::create().value();
    const std::filesystem::path target = dir.path() / "target";
    ASSERT_TRUE(write_file(target, "kept"));
    const std::filesystem::path missing = dir.path() / "missing";
    for (const std::filesystem::path& pointed : {target, missing}) {
        const std::filesystem::path link = dir.path() / "link";
        std::filesystem::create_symlink(pointed, link);
        const Result<OutputFile> made = OutputFile::create_new(link, NewFile::executable);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().kind(), ErrorKind::AlreadyExists);
        std::filesystem::remove(link);
    }
    EXPECT_EQ(read_file(target).value(), "kept");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(missing)));
}

TEST(FilesPlatformTest, AnExecutableNewFileMayBeRunByItsOwner) {
    TempDir dir = TempDir::create().value();
    const std::filesystem::path script = dir.path() / "script";
    ASSERT_TRUE(OutputFile::create_new(script, NewFile::executable));
    EXPECT_NE(std::filesystem::status(script).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    const std::filesystem::path plain = dir.path() / "plain";
    ASSERT_TRUE(OutputFile::create_new(plain));
    EXPECT_EQ(std::filesystem::status(plain).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
}

TEST(FilesPlatformTest, TouchSaysWhetherItMadeTheFile) {
    TempDir dir = TempDir::create().value();
    const std::filesystem::path file = dir.path() / "file";
    EXPECT_EQ(touch_file(file).value(), Touched::created);
    EXPECT_EQ(touch_file(file).value(), Touched::existed);
}

}  // namespace
}  // namespace golden::platform
