/*
 * Starts a helper program, kChild, through run_process and checks what comes back; the child's
 * first argument picks what it does, so no shell is involved. Commands are filled in by position:
 * program, arguments, environment, time limit, output limit, where an empty optional sets no
 * limit. The first tests cover arguments, environment, output and errors, the later ones runs cut
 * short by time or by output size. For time limits the child starts another process that keeps a
 * file growing, and the file's size tells whether that process still lives.
 */
#include "platform/process.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/capture_growth.h"
#include "platform/env.h"
#include "platform/process_testing.h"
#include "platform/temp_dir.h"
#include "platform/testing.h"

namespace golden::platform {
namespace {

using testing_support::kChild;

// Runs the child without limits. A failed start fails the test but still returns a default
// ProcessOutput, so the caller's checks can go on.
ProcessOutput run_child(std::vector<std::string> arguments,
                        std::vector<std::pair<std::string, std::string>> environment = {}) {
    Result<ProcessOutput> result = run_process({kChild, std::move(arguments), std::move(environment)});
    EXPECT_TRUE(result) << (result ? "" : result.error().diagnostic());
    return result ? std::move(result).value() : ProcessOutput{};
}

TEST(ProcessTest, ArgumentsArriveUnchanged) {
    // Blanks, quotes and backslashes in every position the child's command-line parser treats
    // specially, plus texts a shell would expand.
    const std::vector<std::string> arguments = {"plain",
                                                "two words",
                                                "",
                                                "quote\"inside",
                                                "\"",
                                                "\\\"",
                                                "trailing\\",
                                                "trailing blank\\",
                                                "\\\\server\\share\\",
                                                "back\\\\\"quote",
                                                "tab\there",
                                                "new\nline",
                                                "\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80",
                                                "*?",
                                                "%PATH%",
                                                "$HOME",
                                                "^&|<>",
                                                "'single'"};
    std::vector<std::string> command{"args"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessOutput output = run_child(command);
    std::string expected;
    for (const std::string& argument : arguments) {
        // A NUL after each argument marks its end, as no argument can contain one; blanks,
        // newlines and empty arguments stay distinct. "a", "" and "b" would arrive as a, NUL, NUL,
        // b, NUL.
        expected += argument + '\0';
    }
    EXPECT_EQ(output.exit_code, 0);
    EXPECT_EQ(output.standard_output, expected);
}

TEST(ProcessTest, ExitCodesComeBackAsTheyAre) {
    // 255 must come back as 255 and not as -1, the code of a run that was killed.
    for (int code : {0, 3, 255}) {
        EXPECT_EQ(run_child({"exit", std::to_string(code)}).exit_code, code);
    }
}

TEST(ProcessTest, LargeOutputOnBothStreamsArrivesWhole) {
    // Both streams far exceed a pipe's buffer, interleaved, so reading one at a time would hang.
    ProcessOutput output = run_child({"flood", "8"});
    EXPECT_EQ(output.exit_code, 0);
    // The child's argument counts MiB for each stream, so 8 gives 8 << 20 = 8,388,608 bytes on
    // both.
    ASSERT_EQ(output.standard_output.size(), 8u << 20);
    ASSERT_EQ(output.standard_error.size(), 8u << 20);
    // One letter per stream shows that no bytes of the other got mixed in.
    EXPECT_EQ(output.standard_output.find_first_not_of('o'), std::string::npos);
    EXPECT_EQ(output.standard_error.find_first_not_of('e'), std::string::npos);
}

TEST(ProcessTest, OutputArrivesByteForByteWhereverReadsEndAndTheBufferGrows) {
    // Around the read buffer's size and the size from which a buffer is grown to its bound.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{65'535}, std::size_t{65'536}, std::size_t{65'537},
          kWholeReservationFrom - 1, kWholeReservationFrom, kWholeReservationFrom + 1, (std::size_t{9} << 20) + 3}) {
        // Each size runs without a limit, with a limit it meets exactly, and with one of 256 MiB
        // that is far away. None of these may cut the output or report the limit as exceeded.
        for (const std::optional<std::size_t> limit : {std::optional<std::size_t>(), std::optional<std::size_t>(size),
                                                       std::optional<std::size_t>(std::size_t{256} << 20)}) {
            // Leaves out a limit of zero, which arises when the size is 0. An empty optional does
            // not equal 0, so the run without a limit still takes place.
            if (limit == 0) {
                continue;
            }
            Result<ProcessOutput> result =
                run_process({kChild, {"pattern", std::to_string(size)}, {}, std::nullopt, limit});
            ASSERT_TRUE(result) << result.error().diagnostic();
            EXPECT_EQ(result.value().exit_code, 0) << size;
            EXPECT_FALSE(result.value().output_limit_exceeded) << size;
            // Compared inside EXPECT_TRUE, so a mismatch reports the size instead of printing
            // megabytes of output.
            EXPECT_TRUE(result.value().standard_output == testing_support::patterned_bytes(size)) << size;
            EXPECT_EQ(result.value().standard_error, "");
        }
    }
}

// The command has no place for input. If the child inherited the test's own, the result would
// depend on how the test was started.
TEST(ProcessTest, StandardInputIsAtEndOfFile) {
    ProcessOutput output = run_child({"stdin"});
    EXPECT_EQ(output.exit_code, 0);
    EXPECT_EQ(output.standard_output, "0");
}

TEST(ProcessTest, EnvironmentIsInheritedWithOverridesOnTop) {
    // PATH serves as the inherited variable, so it has to be set for the test itself.
    const std::optional<std::string> path = env_var("PATH");
    ASSERT_TRUE(path);
    ProcessOutput output =
        run_child({"env", "PATH", "GOLDEN_NEW", "GOLDEN_UNSET"}, {{"GOLDEN_NEW", "first"}, {"GOLDEN_NEW", "second"}});
    // The child joins the values with '|' and shows a missing variable as <unset>. Of the two
    // entries for GOLDEN_NEW the later one wins.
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

    // Here the directory is missing as well. Windows has a separate code for that,
    // ERROR_PATH_NOT_FOUND, which is 3, so only the kind is compared.
    Result<ProcessOutput> missing_path = run_process({kChild + "-missing/vell", {"setup"}, {}});
    ASSERT_FALSE(missing_path);
    EXPECT_EQ(missing_path.error().kind(), ErrorKind::NotFound);
}

TEST(ProcessTest, NulBytesAreInvalidInput) {
    const std::string kNulByte = "nul byte found in provided data";
    const std::string kBadVariable = "invalid environment variable name or value";
    // The lengths are spelled out so that the NUL becomes part of the text; "vell\0x" without one
    // would end after four letters. The program and its arguments share one message, environment
    // names and values the other.
    const struct {
        ProcessCommand command;
        std::string text;
    } cases[] = {
        {{std::string("vell\0x", 6), {}, {}}, kNulByte},
        {{kChild, {std::string("-c\0x", 4)}, {}}, kNulByte},
        {{kChild, {}, {{std::string("NAME\0x", 6), "value"}}}, kBadVariable},
        {{kChild, {}, {{"NAME", std::string("value\0x", 7)}}}, kBadVariable},
        {{kChild, {}, {{"NAME=", "value"}}}, kBadVariable},
        {{kChild, {}, {{"", "value"}}}, kBadVariable},
    };
    // Names that are empty or hold '=' are refused too, since an entry is stored as name=value:
    // "NAME=" with "value" would read back as NAME set to "=value".
    for (const auto& [command, text] : cases) {
        Result<ProcessOutput> result = run_process(command);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), ErrorKind::InvalidInput);
        EXPECT_EQ(result.error().message(), text);
    }
}

// ---- Time limits --------------------------------------------------------------------------------

using namespace std::chrono_literals;

// A file that does not exist yet counts as 0, so a process that never began looks the same as one
// that never beat.
std::uintmax_t beats_in(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

TEST(ProcessTimeLimitTest, RunStillGoingIsKilledWithWhatItStartedAndKeepsItsOutput) {
    const TempDir dir = TempDir::create().value();
    struct Attempt {
        Result<ProcessOutput> result;
        std::chrono::steady_clock::duration took;
    };
    // Takes the time around run_process alone, so `took` can be held against the limit of that
    // same attempt.
    const auto run_tree = [](const std::filesystem::path& beats, std::chrono::milliseconds limit) {
        const auto started = std::chrono::steady_clock::now();
        Result<ProcessOutput> result = run_process({kChild, {"tree", beats.string()}, {}, limit});
        return Attempt{std::move(result), std::chrono::steady_clock::now() - started};
    };
    // The limit has to leave the child time to start the other process, which a busy machine may
    // take long over: while the child got no further, the run is tried again with twice the limit,
    // each time with a file of its own; far short of the 30 s the two would otherwise go on for.
    std::chrono::milliseconds limit = 500ms;
    std::filesystem::path beats = dir.path() / "beats0";
    Attempt attempt = run_tree(beats, limit);
    // At most six runs, with limits of 0.5, 1, 2, 4, 8 and 16 s. An error ends the loop at once,
    // and the assertion below reports it. The new file keeps beats of an earlier attempt from
    // counting for this one.
    for (int tries = 1; tries < 6 && attempt.result && attempt.result.value().standard_output.empty(); ++tries) {
        limit *= 2;
        beats = dir.path() / ("beats" + std::to_string(tries));
        attempt = run_tree(beats, limit);
    }
    const Result<ProcessOutput>& result = attempt.result;
    ASSERT_TRUE(result) << result.error().diagnostic();
    EXPECT_TRUE(result.value().timed_out);
    EXPECT_EQ(result.value().exit_code, -1);
    EXPECT_EQ(result.value().standard_output, "started\n");
    EXPECT_GE(attempt.took, limit);
    // Even after the longest limit this allows 16 + 13 = 29 s, just short of the 30 s after which
    // both processes would end unaided. Passing therefore shows that the kill ended the run.
    EXPECT_LT(attempt.took, limit + 13s);

    // The other process beat while the run went on, and beats no more now that it is over.
    std::this_thread::sleep_for(100ms);
    // The size is taken only after a short pause, so a last write still under way at the kill does
    // not look like a beat made later.
    const std::uintmax_t after_the_kill = beats_in(beats);
    EXPECT_GT(after_the_kill, 0u);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(beats_in(beats), after_the_kill);
}

TEST(ProcessTimeLimitTest, WhatARunEndingInTimeStartedGoesOnRunning) {
    // As without a limit: only a run out of time has what it started killed.
    const TempDir dir = TempDir::create().value();
    const std::filesystem::path beats = dir.path() / "beats";
    // The child starts the other process and exits well before the 30 s are up, so the limit never
    // comes into play.
    Result<ProcessOutput> result = run_process({kChild, {"leave", beats.string()}, {}, 30s});
    ASSERT_TRUE(result) << result.error().diagnostic();
    EXPECT_FALSE(result.value().timed_out);
    EXPECT_EQ(result.value().standard_output, "started\n");

    // Growth between two readings proves that the process still runs; a single size would only
    // show that it once did.
    const std::uintmax_t at_the_end = beats_in(beats);
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(beats_in(beats), at_the_end);
    // An empty file is enough, as its existence is the signal. Without it the process would go on
    // after the test.
    std::ofstream(dir.path() / "beats.stop").close();
    std::this_thread::sleep_for(100ms);  // lets it see the stop file before the directory goes
}

// A limit that is not reached must change neither the exit code nor the output, whether the child
// ends at once or first writes 4 MiB to each stream.
TEST(ProcessTimeLimitTest, RunEndingInTimeIsUnaffected) {
    Result<ProcessOutput> exited = run_process({kChild, {"exit", "3"}, {}, 30s});
    ASSERT_TRUE(exited) << exited.error().diagnostic();
    EXPECT_EQ(exited.value().exit_code, 3);
    EXPECT_FALSE(exited.value().timed_out);

    // Both pipes drained against the deadline, with more than a pipe's buffer on each.
    Result<ProcessOutput> flooded = run_process({kChild, {"flood", "4"}, {}, 30s});
    ASSERT_TRUE(flooded) << flooded.error().diagnostic();
    EXPECT_EQ(flooded.value().exit_code, 0);
    EXPECT_FALSE(flooded.value().timed_out);
    EXPECT_EQ(flooded.value().standard_output, std::string(4u << 20, 'o'));
    EXPECT_EQ(flooded.value().standard_error, std::string(4u << 20, 'e'));
}

// ---- Output limits ------------------------------------------------------------------------------

TEST(ProcessOutputLimitTest, RunWritingPastTheLimitIsKilledWithItsFirstBytesKept) {
    // Far more than the child would write in the time the test may take, both streams at once: the
    // run ends when the two together pass the limit, not when the child is done.
    constexpr std::size_t kLimit = 3u << 20;
    // Run with and without a time limit, because both settings have to notice the output limit.
    // The 60 s are far above the 15 s allowed below, so the time limit cannot be what ends the
    // run.
    for (const std::optional<std::chrono::milliseconds> time_limit :
         {std::optional<std::chrono::milliseconds>(), std::optional<std::chrono::milliseconds>(60s)}) {
        const auto started = std::chrono::steady_clock::now();
        Result<ProcessOutput> result = run_process({kChild, {"flood", "1000000"}, {}, time_limit, kLimit});
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(result) << result.error().diagnostic();
        const ProcessOutput& output = result.value();
        EXPECT_TRUE(output.output_limit_exceeded);
        EXPECT_FALSE(output.timed_out);
        EXPECT_EQ(output.exit_code, -1);
        // Only the sum is fixed at 3 MiB. How it divides between the streams depends on which was
        // read when, so neither size is checked alone.
        EXPECT_EQ(output.standard_output.size() + output.standard_error.size(), kLimit);
        EXPECT_EQ(output.standard_output.find_first_not_of('o'), std::string::npos);
        EXPECT_EQ(output.standard_error.find_first_not_of('e'), std::string::npos);
        // Bounds the memory held and not just the bytes kept: 6 MiB here, enough for each buffer
        // to have room for the whole limit.
        EXPECT_LE(output.standard_output.capacity() + output.standard_error.capacity(), 2 * kLimit);
        EXPECT_LT(took, 15s);
    }
}

TEST(ProcessOutputLimitTest, OutputIsCutAtTheLimitsExactByte) {
    // Limits on either side of a read's end and of the size from which a buffer is grown to its bound.
    constexpr std::size_t kWritten = std::size_t{6} << 20;
    // Each limit has to be smaller than what the child writes, or nothing would be cut. The last,
    // kWritten - 1, shows that a single byte too many is enough to end the run.
    for (const std::size_t limit : {std::size_t{1}, std::size_t{65'537}, kWholeReservationFrom - 1,
                                    kWholeReservationFrom, kWholeReservationFrom + 1, kWritten - 1}) {
        Result<ProcessOutput> result =
            run_process({kChild, {"pattern", std::to_string(kWritten)}, {}, std::nullopt, limit});
        ASSERT_TRUE(result) << result.error().diagnostic();
        EXPECT_TRUE(result.value().output_limit_exceeded) << limit;
        EXPECT_EQ(result.value().exit_code, -1) << limit;
        // What is kept must be the first `limit` bytes, with none lost or added at the cut.
        EXPECT_TRUE(result.value().standard_output == testing_support::patterned_bytes(limit)) << limit;
    }
}

TEST(ProcessOutputLimitTest, RunWritingExactlyTheLimitIsUnaffected) {
    // 2 MiB on each stream make exactly the 4 MiB allowed. Reaching the limit is not exceeding it,
    // so the run ends by itself with its own exit code and both outputs whole.
    Result<ProcessOutput> result = run_process({kChild, {"flood", "2"}, {}, std::nullopt, 4u << 20});
    ASSERT_TRUE(result) << result.error().diagnostic();
    EXPECT_FALSE(result.value().output_limit_exceeded);
    EXPECT_EQ(result.value().exit_code, 0);
    EXPECT_EQ(result.value().standard_output, std::string(2u << 20, 'o'));
    EXPECT_EQ(result.value().standard_error, std::string(2u << 20, 'e'));
}

}  // namespace
}  // namespace golden::platform
