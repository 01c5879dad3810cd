#include "platform/process.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env.h"

namespace golden::platform {
namespace {

const std::string child = GOLDEN_PROCESS_TEST_CHILD;

ProcessOutput run_child(std::vector<std::string> arguments,
                        std::vector<std::pair<std::string, std::string>> environment = {}) {
    Result<ProcessOutput> result = run_process({child, std::move(arguments), std::move(environment)});
    EXPECT_TRUE(result) << (result ? "" : result.error().diagnostic());
    return result ? std::move(result).value() : ProcessOutput{};
}

TEST(ProcessTest, ArgumentsArriveUnchanged) {
    // Blanks, quotes and backslashes in every position the child's command-line parser treats
    // specially, plus texts a shell would expand.
    const std::vector<std::string> arguments = {
        "plain", "two words", "", "quote\"inside", "\"", "\\\"", "trailing\\", "trailing blank\\",
        "\\\\server\\share\\", "back\\\\\"quote", "tab\there", "new\nline", "\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80",
        "*?", "%PATH%", "$HOME", "^&|<>", "'single'"};
    std::vector<std::string> command{"args"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessOutput output = run_child(command);
    std::string expected;
    for (const std::string& argument : arguments) expected += argument + '\0';
    EXPECT_EQ(output.exit_code, 0);
    EXPECT_EQ(output.standard_output, expected);
}

TEST(ProcessTest, ExitCodesComeBackAsTheyAre) {
    for (int code : {0, 3, 255}) EXPECT_EQ(run_child({"exit", std::to_string(code)}).exit_code, code);
}

TEST(ProcessTest, LargeOutputOnBothStreamsArrivesWhole) {
    // Both streams far exceed a pipe's buffer, interleaved, so reading one at a time would hang.
    ProcessOutput output = run_child({"flood", "8"});
    EXPECT_EQ(output.exit_code, 0);
    ASSERT_EQ(output.standard_output.size(), 8u << 20);
    ASSERT_EQ(output.standard_error.size(), 8u << 20);
    EXPECT_EQ(output.standard_output.find_first_not_of('o'), std::string::npos);
    EXPECT_EQ(output.standard_error.find_first_not_of('e'), std::string::npos);
}

TEST(ProcessTest, StandardInputIsAtEndOfFile) {
    ProcessOutput output = run_child({"stdin"});
    EXPECT_EQ(output.exit_code, 0);
    EXPECT_EQ(output.standard_output, "0");
}

TEST(ProcessTest, EnvironmentIsInheritedWithOverridesOnTop) {
    const std::optional<std::string> path = env_var("PATH");
    ASSERT_TRUE(path);
    ProcessOutput output = run_child({"env", "PATH", "GOLDEN_NEW", "GOLDEN_UNSET"},
                                     {{"GOLDEN_NEW", "first"}, {"GOLDEN_NEW", "second"}});
    EXPECT_EQ(output.standard_output, *path + "|second|<unset>");

    output = run_child({"env", "PATH"}, {{"PATH", "replaced"}});
    EXPECT_EQ(output.standard_output, "replaced");
}

TEST(ProcessTest, MissingProgramIsNotFound) {
    // ENOENT and ERROR_FILE_NOT_FOUND are both 2.
    Result<ProcessOutput> missing = run_process({"golden-no-such-program", {}, {}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
    EXPECT_EQ(missing.error().os_code(), 2);

    Result<ProcessOutput> missing_path = run_process({child + "-missing/vell", {"setup"}, {}});
    ASSERT_FALSE(missing_path);
    EXPECT_EQ(missing_path.error().kind(), ErrorKind::NotFound);
}

TEST(ProcessTest, NulBytesAreInvalidInput) {
    const ProcessCommand commands[] = {
        {std::string("vell\0x", 6), {}, {}},
        {child, {std::string("-c\0x", 4)}, {}},
        {child, {}, {{std::string("NAME\0x", 6), "value"}}},
        {child, {}, {{"NAME", std::string("value\0x", 7)}}},
        {child, {}, {{"NAME=", "value"}}},
    };
    for (const ProcessCommand& command : commands) {
        Result<ProcessOutput> result = run_process(command);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), ErrorKind::InvalidInput);
    }
}

}  // namespace
}  // namespace golden::platform
