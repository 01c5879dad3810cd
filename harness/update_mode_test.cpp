/*
 * Checks what update_golden_file does to the file and what it prints in each mode. The fixture
 * gives each test its own temporary folder and separates two outputs: text that went into the
 * case's capture, and text that reached the process's standard error past it. Most tests go
 * through update(), which sets up both captures around one call, and then look at the file,
 * printed() and uncaptured_.
 */
#include "harness/update_mode.h"

#include <memory>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/temp_dir.h"
#include "runner/capture.h"

namespace golden {
namespace {

// Runs update_golden_file with its printing captured, as a case's would be, and what reached the
// process's standard error past the capture.
class GoldenFileUpdate : public ::testing::Test {
protected:
    bool update(const GoldenUpdate& mode, const std::filesystem::path& path, std::string_view bytes) {
        testing::internal::CaptureStderr();
        set_capture_target(captured_);
        const bool updated = update_golden_file(mode, path, "shown/path", bytes);
        // The target is taken away before the standard error is collected, so that nothing later
        // in the test prints into the buffer. The fixture still holds the buffer, so printed() can
        // read it afterwards.
        set_capture_target(nullptr);
        uncaptured_ = testing::internal::GetCapturedStderr();
        return updated;
    }

    std::string printed() const { return captured_->contents(); }

    // Has to be declared before golden_, whose initial value uses its path; members are
    // initialised in order of declaration.
    platform::TempDir dir_ = platform::TempDir::create().value();
    std::filesystem::path golden_ = dir_.path() / "list_empty.stdout";
    CaptureTarget captured_ = std::make_shared<CaptureBuffer>();
    // Filled by update() only; a test that calls update_golden_file directly has to capture
    // standard error itself.
    std::string uncaptured_;
};

TEST_F(GoldenFileUpdate, OnRewritesTheFileAndSaysSoAlsoPastTheCapture) {
    ASSERT_TRUE(platform::write_file(golden_, "old\n"));
    // The byte 0xFF is not valid UTF-8 and the text has no final line feed, so any conversion or
    // added line ending would show in the comparison.
    const std::string bytes("new \xFF without line feed", 22);
    EXPECT_TRUE(update({UpdateMode::on, {}}, golden_, bytes));
    EXPECT_EQ(platform::read_file(golden_).value(), bytes);
    EXPECT_EQ(printed(), "updated shown/path\n");
    EXPECT_EQ(uncaptured_, "updated shown/path\n");
}

TEST_F(GoldenFileUpdate, UncapturedUpdateSaysSoOnce) {
    testing::internal::CaptureStderr();
    // Called directly because update() would set a capture target; without one, the line must not
    // come twice.
    EXPECT_TRUE(update_golden_file({UpdateMode::on, {}}, golden_, "shown/path", "0\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "updated shown/path\n");
}

TEST_F(GoldenFileUpdate, OnCreatesAMissingFileAndItsFolders) {
    // None of the three folders below the temporary one exists yet.
    const std::filesystem::path nested = dir_.path() / "tests" / "golden" / "vell" / "setup.exitcode";
    EXPECT_TRUE(update({UpdateMode::on, {}}, nested, "0\n"));
    EXPECT_EQ(platform::read_file(nested).value(), "0\n");
    EXPECT_EQ(printed(), "updated shown/path\n");
}

TEST_F(GoldenFileUpdate, RefusedLeavesTheFileAndSaysWhyInTheCaptureOnly) {
    ASSERT_TRUE(platform::write_file(golden_, "old\n"));
    EXPECT_FALSE(update({UpdateMode::refused, "CI says no"}, golden_, "new\n"));
    EXPECT_EQ(platform::read_file(golden_).value(), "old\n");
    EXPECT_EQ(printed(), "not updating shown/path: CI says no\n");
    // Only "updated" lines go past the capture; a refusal stays with the case's output.
    EXPECT_EQ(uncaptured_, "");
}

TEST_F(GoldenFileUpdate, OffDoesNothingQuietly) {
    // A default GoldenUpdate behaves as `off`. The golden file does not exist beforehand, so the
    // check below would notice one being created.
    EXPECT_FALSE(update({}, golden_, "new\n"));
    EXPECT_FALSE(std::filesystem::exists(golden_));
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(uncaptured_, "");
}

TEST_F(GoldenFileUpdate, WriteFailureIsOneLineWithTheError) {
    // A file where the folder should be: neither the folder nor the golden file can be made.
    ASSERT_TRUE(platform::write_file(dir_.path() / "golden", ""));
    const std::filesystem::path nowhere = dir_.path() / "golden" / "vell" / "setup.exitcode";
    EXPECT_FALSE(update({UpdateMode::on, {}}, nowhere, "0\n"));
    // The same folder creation is repeated here to learn which error this platform reports, so the
    // expected message need not be spelled out for each system.
    std::error_code refused;
    std::filesystem::create_directories(nowhere.parent_path(), refused);
    ASSERT_TRUE(refused);
    EXPECT_EQ(printed(),
              "could not update shown/path: " + platform::IoError::from_os(refused.value()).message() + "\n");
    EXPECT_EQ(uncaptured_, "");
}

}  // namespace
}  // namespace golden
