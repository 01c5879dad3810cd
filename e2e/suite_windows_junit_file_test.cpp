// XML_OUTPUT_FILE in the Windows build: golden_vell.exe writes the JUnit document to a file whose
// path is given in UTF-8 and holds characters outside ASCII.
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "e2e/terse_listing.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/temp_dir.h"

namespace golden {
namespace {

namespace fs = std::filesystem;

// On Windows path.string() converts to the process's narrow code page, which may not hold every
// character, so the text comes from u8string(), which is UTF-8 on every platform. In C++20 that
// returns char8_t, hence the copy into a plain string byte by byte: U+00E9 arrives as the two
// bytes C3 A9.
std::string utf8_text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TEST(SuiteWindowsJunitFile, FileInANonAsciiPathHoldsTheDocument) {
    const platform::TempDir dir = platform::TempDir::create().value();
    const fs::path path = dir.path() / fs::path(u8"r\u00e9sultats \u00fc.xml");
    platform::Result<platform::ProcessOutput> run =
        platform::run_process({GOLDEN_VELL_PATH, {"--exact", "golden_setup"}, {{"XML_OUTPUT_FILE", utf8_text(path)}}});
    ASSERT_TRUE(run) << run.error().diagnostic();
    platform::Result<platform::ProcessOutput> listing =
        platform::run_process({GOLDEN_VELL_PATH, {"--list", "--format", "terse"}, {}});
    ASSERT_TRUE(listing) << listing.error().diagnostic();
    // One case runs and the listing names them all, so nine listed cases give eight filtered out.
    // The size is unsigned: the listing must hold at least one name.
    const std::size_t other_cases = e2e::names_in_terse_listing(listing.value().standard_output).size() - 1;

    EXPECT_EQ(run.value().exit_code, 0);
    EXPECT_EQ(std::regex_replace(run.value().standard_output, std::regex("finished in [0-9.]+s"), "finished in Ts"),
              "\nrunning 1 test\ntest golden_setup ... ok\n\ntest result: ok. 1 passed; 0 failed; 0 ignored; "
              "0 measured; " +
                  std::to_string(other_cases) + " filtered out; finished in Ts\n\n");
    // Opened through the path itself, not its UTF-8 text, so the file is found only if the suite
    // decoded the variable to the same name.
    const platform::Result<std::string> document = platform::read_file(path);
    ASSERT_TRUE(document) << document.error().diagnostic();
    // The paths of the properties are the Linux end-to-end tests' concern.
    const std::string masked = std::regex_replace(
        std::regex_replace(
            std::regex_replace(document.value(), std::regex(R"(time="[0-9]+(\.[0-9]+)?")"), "time=\"T\""),
            std::regex(R"(timestamp="[0-9T:-]+" hostname="[^"]+")"), "timestamp=\"STARTED\" hostname=\"HOST\""),
        std::regex(R"re((name="(tool|golden_dir|project_root)") value="[^"]+")re"), "$1 value=\"PATH\"");
    // tool_source escapes the masking, since the pattern wants a closing quote right after tool,
    // so its value is compared as written. The masks need at least one character: an empty path or
    // host name would stay visible and fail here.
    EXPECT_EQ(masked,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites name=\"golden_vell\" tests=\"1\" failures=\"0\" errors=\"0\" skipped=\"0\" time=\"T\">\n"
              "<testsuite name=\"golden_vell\" package=\"golden_vell\" id=\"0\" tests=\"1\" failures=\"0\" "
              "errors=\"0\" skipped=\"0\" time=\"T\" timestamp=\"STARTED\" hostname=\"HOST\">\n"
              "<properties>\n<property name=\"tool\" value=\"PATH\"/>\n"
              "<property name=\"tool_source\" value=\"default\"/>\n"
              "<property name=\"golden_dir\" value=\"PATH\"/>\n"
              "<property name=\"project_root\" value=\"PATH\"/>\n</properties>\n"
              "<testcase classname=\"integration\" name=\"golden_setup\" time=\"T\"/>\n"
              "<system-out/>\n<system-err/>\n</testsuite>\n</testsuites>\n");
}

}  // namespace
}  // namespace golden
