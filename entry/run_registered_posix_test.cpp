/*
 * Lists one entry while standard output is a device that is always full, and checks both the exit
 * status and the exact text of the error line. Standard error goes to a file in a temporary
 * directory meanwhile, and the file is read back once the redirections have ended.
 */
#include "entry/run_registered.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/temp_dir.h"
#include "platform/testing.h"
#include "platform/testing_full_device.h"

namespace golden {
namespace {

// Points the process's standard error at a file, created or emptied, for the life of the object.
class RedirectedStandardError {
public:
    // The duplicate is taken before the body replaces standard error, so the destructor still has
    // the former target to put back.
    explicit RedirectedStandardError(const std::filesystem::path& target) : saved_(::dup(STDERR_FILENO)) {
        const int descriptor = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(descriptor, STDERR_FILENO);
        ::close(descriptor);
    }
    ~RedirectedStandardError() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    RedirectedStandardError(const RedirectedStandardError&) = delete;
    RedirectedStandardError& operator=(const RedirectedStandardError&) = delete;

private:
    int saved_;
};

// A device that is always full exists on POSIX systems only.
TEST(RunRegisteredOutput, AFullStandardOutputEndsAListingWithTheIoErrorLine) {
    auto temp = platform::TempDir::create();
    ASSERT_TRUE(temp.ok()) << temp.error().diagnostic();
    const std::filesystem::path errors = temp.value().path() / "stderr";
    TestEntry entry;
    entry.name = "alpha";
    entry.body = [] { return std::optional<std::string>{}; };

    int status = 0;
    {
        // Locals are destroyed in reverse order, so standard error is put back first and the
        // device goes last, all before the file is read below.
        const testing_support::FullDevice full;
        testing_support::RedirectedStandardOutput output(full.path());
        RedirectedStandardError error(errors);
        status = run_registered({"golden_vell", "--list"}, {entry});
    }
    std::ifstream file(errors, std::ios::binary);
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_EQ(status, 101);
    EXPECT_EQ(written.str(),
              "error: io error when listing tests: Os { code: 28, kind: StorageFull, message: \"No space left on "
              "device\" }\n");
}

}  // namespace
}  // namespace golden
