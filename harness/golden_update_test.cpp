/*
 * Checks how environment variables select the update mode and the diff setting, and what an update
 * leaves on disk and prints. The variables come from a map, so the real environment plays no part.
 * For the file tests the fixture keeps two outputs apart: what went into the capture buffer, and
 * what reached the process's standard error past it. Its update() must run before either is looked
 * at.
 */
#include "harness/golden_update.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/temp_dir.h"
#include "runner/capture.h"

namespace golden {
namespace {

using Variables = std::map<std::string, std::string>;

// The returned function owns the map, so it stays valid after the caller's temporary is gone. A
// name that is not in the map gives nullopt, which the readers can tell from a variable that is
// present but empty.
platform::EnvLookup lookup(Variables variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(std::string(name));
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

struct ModeCase {
    Variables variables;
    UpdateMode mode;
    std::string refusal;
};

TEST(GoldenUpdateTest, ModeFollowsGoldenUpdateAndCi) {
    const std::string not_on_ci = "GOLDEN_UPDATE is set, but CI is \"true\": CI never rewrites golden files";
    // Some rows fix the order of the decisions: "0" with CI=true is off, not refused, and "2\n"
    // with CI=true is refused for its value, not for CI. That row also shows that the line feed is
    // printed escaped, which keeps the refusal on one line.
    const ModeCase cases[] = {
        {{}, UpdateMode::off, ""},
        {{{"GOLDEN_UPDATE", ""}}, UpdateMode::off, ""},
        {{{"GOLDEN_UPDATE", "0"}}, UpdateMode::off, ""},
        {{{"GOLDEN_UPDATE", "false"}}, UpdateMode::off, ""},
        {{{"GOLDEN_UPDATE", "0"}, {"CI", "true"}}, UpdateMode::off, ""},
        {{{"GOLDEN_UPDATE", "1"}}, UpdateMode::on, ""},
        {{{"GOLDEN_UPDATE", "true"}}, UpdateMode::on, ""},
        {{{"GOLDEN_UPDATE", "1"}, {"CI", ""}}, UpdateMode::on, ""},
        {{{"GOLDEN_UPDATE", "1"}, {"CI", "0"}}, UpdateMode::on, ""},
        {{{"GOLDEN_UPDATE", "1"}, {"CI", "false"}}, UpdateMode::on, ""},
        {{{"GOLDEN_UPDATE", "1"}, {"CI", "true"}}, UpdateMode::refused, not_on_ci},
        {{{"GOLDEN_UPDATE", "true"}, {"CI", "1"}},
         UpdateMode::refused,
         "GOLDEN_UPDATE is set, but CI is \"1\": CI never rewrites golden files"},
        {{{"GOLDEN_UPDATE", "1"}, {"CI", "False"}},
         UpdateMode::refused,
         "GOLDEN_UPDATE is set, but CI is \"False\": CI never rewrites golden files"},
        {{{"GOLDEN_UPDATE", "yes"}},
         UpdateMode::refused,
         "GOLDEN_UPDATE is \"yes\"; set it to 1 to update golden files or to 0 to check them"},
        {{{"GOLDEN_UPDATE", "2\n"}, {"CI", "true"}},
         UpdateMode::refused,
         "GOLDEN_UPDATE is \"2\\n\"; set it to 1 to update golden files or to 0 to check them"},
    };
    for (const ModeCase& expected : cases) {
        const GoldenUpdate update = golden_update_from(lookup(expected.variables));
        std::string label;
        for (const auto& [name, value] : expected.variables) {
            label += name + "=" + value + " ";
        }
        // Names the row's variables in a failure, as the checks below are the same for all rows.
        SCOPED_TRACE(label);
        EXPECT_EQ(update.mode, expected.mode);
        EXPECT_EQ(update.refusal, expected.refusal);
        // A refused update still counts as requested; only off does not.
        EXPECT_EQ(update.requested(), expected.mode != UpdateMode::off);
    }
}

TEST(GoldenUpdateTest, DiffIsOnUnlessSwitchedOff) {
    // Unset means on, while the empty value in the loop below means off.
    EXPECT_TRUE(golden_diff_from(lookup({})));
    for (const char* off : {"", "0", "false"}) {
        EXPECT_FALSE(golden_diff_from(lookup({{"GOLDEN_DIFF", off}}))) << off;
    }
    for (const char* on : {"1", "true", "yes", "full"}) {
        EXPECT_TRUE(golden_diff_from(lookup({{"GOLDEN_DIFF", on}}))) << on;
    }
}

// Runs update_golden_file with its printing captured, as a case's would be, and what reached the
// process's standard error past the capture.
class GoldenFileUpdate : public ::testing::Test {
protected:
    // The order matters: standard error is caught before the buffer becomes the capture target,
    // and the target is cleared before the caught text is taken, so that later printing does not
    // land in the buffer.
    bool update(const GoldenUpdate& mode, const std::filesystem::path& path, std::string_view bytes) {
        testing::internal::CaptureStderr();
        set_capture_target(captured_);
        // The display path differs from the real one, so the expected messages prove which of the
        // two is printed.
        const bool updated = update_golden_file(mode, path, "shown/path", bytes);
        set_capture_target(nullptr);
        uncaptured_ = testing::internal::GetCapturedStderr();
        return updated;
    }

    std::string printed() const { return captured_->contents(); }

    platform::TempDir dir_ = platform::TempDir::create().value();
    // Initialized from dir_, so dir_ must stay declared before it. The file itself is not created;
    // a test that needs old content writes it first.
    std::filesystem::path golden_ = dir_.path() / "list_empty.stdout";
    CaptureTarget captured_ = std::make_shared<CaptureBuffer>();
    std::string uncaptured_;
};

TEST_F(GoldenFileUpdate, OnRewritesTheFileAndSaysSoAlsoPastTheCapture) {
    ASSERT_TRUE(platform::write_file(golden_, "old\n"));
    // \xFF is never valid in UTF-8, and there is no final line feed: the bytes must reach the file
    // unchanged.
    const std::string bytes("new \xFF without line feed", 22);
    EXPECT_TRUE(update({UpdateMode::on, {}}, golden_, bytes));
    EXPECT_EQ(platform::read_file(golden_).value(), bytes);
    EXPECT_EQ(printed(), "updated shown/path\n");
    EXPECT_EQ(uncaptured_, "updated shown/path\n");
}

TEST_F(GoldenFileUpdate, UncapturedUpdateSaysSoOnce) {
    // Calls the function directly, without the fixture's update(), because no capture target may
    // be set here.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(update_golden_file({UpdateMode::on, {}}, golden_, "shown/path", "0\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "updated shown/path\n");
}

TEST_F(GoldenFileUpdate, OnCreatesAMissingFileAndItsFolders) {
    // None of the three folders under dir_ exists yet, so the update must make the whole chain.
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
    EXPECT_EQ(uncaptured_, "");
}

TEST_F(GoldenFileUpdate, OffDoesNothingQuietly) {
    // The empty braces are a default GoldenUpdate, whose mode is off. The golden file was never
    // made, so its absence afterwards shows that nothing was written.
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
    std::error_code refused;
    // Repeats the failing step to learn the system's own error code, so that the expected message
    // is not tied to one platform's wording. The assertion makes sure that it did fail.
    std::filesystem::create_directories(nowhere.parent_path(), refused);
    ASSERT_TRUE(refused);
    EXPECT_EQ(printed(),
              "could not update shown/path: " + platform::IoError::from_os(refused.value()).message() + "\n");
    EXPECT_EQ(uncaptured_, "");
}

}  // namespace
}  // namespace golden
