/*
 * Checks how a process learns its shard and its name filter from the environment, how entries are
 * split between shards, and how the status and premature exit files are touched and removed. The
 * variables come from maps handed over through env_of, so a case states the settings it needs
 * without changing the real environment. Settings that must stop the process run as death tests,
 * which compare the exit code and the text on standard error. The file cases share a fixture that
 * gives each test its own temporary folder.
 */
#include "runner/sharding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/temp_dir.h"
#include "runner/env_testing.h"
#include "runner/test_entry_testing.h"

namespace golden {
namespace {

using testing_support::env_of;
using testing_support::literal_pattern;

namespace fs = std::filesystem;

// The number in each name is the entry's position, so the names that keep_shard returns show
// directly which positions it chose.
std::vector<TestEntry> entries_named(int count) {
    std::vector<TestEntry> entries;
    for (int i = 0; i < count; ++i) {
        TestEntry entry;
        entry.name = "case_" + std::to_string(i);
        entries.push_back(entry);
    }
    return entries;
}

using testing_support::names_of;

TEST(ReadTestShard, NeitherVariableMeansNoSharding) {
    EXPECT_FALSE(read_test_shard(env_of({})).has_value());
    // The status file alone announces support; it asks for no shard.
    EXPECT_FALSE(read_test_shard(env_of({{kShardStatusFileVariable, "status"}})).has_value());
}

TEST(ReadTestShard, BothVariablesGiveTheShard) {
    struct Row {
        std::string total;
        std::string index;
        std::size_t expected_total;
        std::size_t expected_index;
    };
    // A leading plus and leading zeros are accepted: "007" and "06" give shard 6 of 7. The last
    // row is the largest total a 64-bit size_t holds, 2^64 - 1, with the highest index below it.
    const std::vector<Row> rows = {
        {"3", "0", 3, 0},    {"3", "2", 3, 2},
        {"1", "0", 1, 0},    {"+4", "+3", 4, 3},
        {"007", "06", 7, 6}, {"18446744073709551615", "18446744073709551614", SIZE_MAX, SIZE_MAX - 1},
    };
    for (const Row& row : rows) {
        const auto shard =
            read_test_shard(env_of({{kTotalShardsVariable, row.total}, {kShardIndexVariable, row.index}}));
        ASSERT_TRUE(shard.has_value()) << row.total << " " << row.index;
        EXPECT_EQ(shard->total, row.expected_total);
        EXPECT_EQ(shard->index, row.expected_index);
    }
}

TEST(ReadTestShardDeathTest, BadVariablesAreFatalStopsNamingVariableAndValue) {
    struct Row {
        std::map<std::string, std::string> variables;
        std::string message;
    };
    // The rows also pin the order of the checks. A missing partner is reported before any value is
    // parsed, so an empty total without an index is called unpaired, not malformed. With both
    // present the total is judged first, so two empty values blame the total. 18446744073709551616
    // is 2^64, one more than fits. The message repeats the text as it was set, `+3`, while the
    // upper bound comes from the parsed number: 3 - 1 = 2.
    const std::vector<Row> rows = {
        {{{kTotalShardsVariable, "3"}},
         "TEST_TOTAL_SHARDS is `3` but TEST_SHARD_INDEX is not set; set both or neither.\n"},
        {{{kShardIndexVariable, "0"}},
         "TEST_SHARD_INDEX is `0` but TEST_TOTAL_SHARDS is not set; set both or neither.\n"},
        {{{kTotalShardsVariable, ""}},
         "TEST_TOTAL_SHARDS is `` but TEST_SHARD_INDEX is not set; set both or neither.\n"},
        {{{kTotalShardsVariable, "three"}, {kShardIndexVariable, "0"}},
         "TEST_TOTAL_SHARDS is `three`, should be a positive integer.\n"},
        {{{kTotalShardsVariable, "0"}, {kShardIndexVariable, "0"}},
         "TEST_TOTAL_SHARDS is `0`, should be a positive integer.\n"},
        {{{kTotalShardsVariable, "-3"}, {kShardIndexVariable, "0"}},
         "TEST_TOTAL_SHARDS is `-3`, should be a positive integer.\n"},
        {{{kTotalShardsVariable, ""}, {kShardIndexVariable, ""}},
         "TEST_TOTAL_SHARDS is ``, should be a positive integer.\n"},
        {{{kTotalShardsVariable, "18446744073709551616"}, {kShardIndexVariable, "0"}},
         "TEST_TOTAL_SHARDS is `18446744073709551616`, should be a positive integer.\n"},
        {{{kTotalShardsVariable, "3"}, {kShardIndexVariable, "3"}},
         "TEST_SHARD_INDEX is `3`, should be an integer from 0 to 2, as TEST_TOTAL_SHARDS is `3`.\n"},
        {{{kTotalShardsVariable, "3"}, {kShardIndexVariable, "-1"}},
         "TEST_SHARD_INDEX is `-1`, should be an integer from 0 to 2, as TEST_TOTAL_SHARDS is `3`.\n"},
        {{{kTotalShardsVariable, "+3"}, {kShardIndexVariable, " 1"}},
         "TEST_SHARD_INDEX is ` 1`, should be an integer from 0 to 2, as TEST_TOTAL_SHARDS is `+3`.\n"},
        {{{kTotalShardsVariable, "1"}, {kShardIndexVariable, ""}},
         "TEST_SHARD_INDEX is ``, should be an integer from 0 to 0, as TEST_TOTAL_SHARDS is `1`.\n"},
    };
    for (const Row& row : rows) {
        // The call ends its process, so gtest runs it in a child. The `.*\n` passes over the line
        // and column after the file name, so edits to sharding.cpp do not break the expectation.
        EXPECT_EXIT(read_test_shard(env_of(row.variables)), ::testing::ExitedWithCode(101),
                    literal_pattern("panicked at runner/sharding.cpp:") + ".*\n" + literal_pattern(row.message))
            << row.message;
    }
}

TEST(KeepShard, KeepsEveryTotalthEntryFromTheIndexInOrder) {
    const std::vector<TestEntry> nine = entries_named(9);
    EXPECT_EQ(names_of(keep_shard(nine, {3, 0})), (std::vector<std::string>{"case_0", "case_3", "case_6"}));
    EXPECT_EQ(names_of(keep_shard(nine, {3, 2})), (std::vector<std::string>{"case_2", "case_5", "case_8"}));
    // Positions 1 and 5 leave 1 when divided by 4; the next would be 9, past the last entry.
    EXPECT_EQ(names_of(keep_shard(nine, {4, 1})), (std::vector<std::string>{"case_1", "case_5"}));
    EXPECT_EQ(names_of(keep_shard(nine, {1, 0})), names_of(nine));
    // With more shards than entries each position is its own remainder: shard 8 of 20 gets
    // position 8 alone, and shard 9 gets nothing.
    EXPECT_EQ(names_of(keep_shard(nine, {20, 8})), (std::vector<std::string>{"case_8"}));
    EXPECT_TRUE(keep_shard(nine, {20, 9}).empty());
    EXPECT_TRUE(keep_shard({}, {2, 1}).empty());
    // The largest totals: no position may wrap around to an earlier entry.
    EXPECT_EQ(names_of(keep_shard(nine, {SIZE_MAX, 1})), std::vector<std::string>{"case_1"});
    EXPECT_TRUE(keep_shard(nine, {SIZE_MAX, SIZE_MAX - 1}).empty());
}

// Totals run to 11, above the largest count of 9, so shards that stay empty are covered too.
TEST(KeepShard, TheShardsOfOneTotalHoldEveryEntryExactlyOnce) {
    for (int count : {0, 1, 5, 9}) {
        const std::vector<TestEntry> entries = entries_named(count);
        for (std::size_t total = 1; total <= 11; ++total) {
            std::map<std::string, int> seen;
            for (std::size_t index = 0; index < total; ++index) {
                for (const auto& name : names_of(keep_shard(entries, {total, index}))) {
                    ++seen[name];
                }
            }
            // The number of distinct names shows that no entry was lost; the counts below show
            // that none ran in two shards.
            ASSERT_EQ(seen.size(), static_cast<std::size_t>(count)) << "total " << total;
            for (const auto& [name, times] : seen) {
                EXPECT_EQ(times, 1) << name << " with total " << total;
            }
        }
    }
}

class ShardStatusFile : public ::testing::Test {
protected:
    void SetUp() override {
        auto created = platform::TempDir::create();
        // A fatal failure in SetUp keeps gtest from running the test body, which is why dir() can
        // dereference dir_ without a check.
        ASSERT_TRUE(created.ok());
        dir_.emplace(std::move(created).value());
    }
    fs::path dir() const { return dir_->path(); }

private:
    std::optional<platform::TempDir> dir_;
};

TEST_F(ShardStatusFile, AnAbsentFileIsCreatedEmpty) {
    const fs::path status = dir() / "status";
    EXPECT_EQ(announce_sharding_support(env_of({{kShardStatusFileVariable, status.string()}})), std::nullopt);
    // Fatal, because file_size throws when the file is missing.
    ASSERT_TRUE(fs::is_regular_file(status));
    EXPECT_EQ(fs::file_size(status), 0u);
}

TEST_F(ShardStatusFile, AnExistingFileKeepsItsContentsAndGetsANewTime) {
    const fs::path status = dir() / "status";
    std::ofstream(status, std::ios::binary) << "kept";
    // The time is set back a whole day so that a touch shows clearly even where file times are
    // coarse. The check below asks for a gain of more than 23 hours, leaving an hour of slack.
    const auto old_time = fs::last_write_time(status) - std::chrono::hours(24);
    fs::last_write_time(status, old_time);

    EXPECT_EQ(announce_sharding_support(env_of({{kShardStatusFileVariable, status.string()}})), std::nullopt);

    EXPECT_GT(fs::last_write_time(status), old_time + std::chrono::hours(23));
    std::ifstream in(status, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

TEST_F(ShardStatusFile, NoVariableTouchesNothing) {
    EXPECT_EQ(announce_sharding_support(env_of({{kTotalShardsVariable, "2"}, {kShardIndexVariable, "0"}})),
              std::nullopt);
    EXPECT_TRUE(fs::is_empty(dir()));
}

TEST_F(ShardStatusFile, AFileThatCannotBeCreatedGivesTheErrorLineNamingVariableAndPath) {
    const fs::path status = dir() / "missing" / "status";
    const auto message = announce_sharding_support(env_of({{kShardStatusFileVariable, status.string()}}));
    // Reading the same path fails for the same missing folder, which supplies the system's wording
    // of the error without spelling it out here.
    const auto reason = platform::read_file(status);
    ASSERT_FALSE(reason.ok());
    EXPECT_EQ(message,
              "cannot create or touch TEST_SHARD_STATUS_FILE `" + status.string() + "`: " + reason.error().message());
    // Touching must not create the missing parent folder.
    EXPECT_FALSE(fs::exists(status.parent_path()));
}

// Only the file the process made goes at its end: one that was there stays with its contents, and a
// name that no longer holds a regular file (here a folder put in its place) is left alone.
TEST_F(ShardStatusFile, OnlyThePrematureExitFileThisProcessMadeIsRemoved) {
    const fs::path existing = dir() / "existing";
    std::ofstream(existing, std::ios::binary) << "the runner's";
    PrematureExitFile found;
    EXPECT_EQ(found.create(env_of({{kPrematureExitFileVariable, existing.string()}})), std::nullopt);
    // The file was touched but not made, so made_ is still empty and this returns at once. The 12
    // bytes checked next are the length of the text written above.
    found.remove();
    EXPECT_EQ(fs::file_size(existing), 12u);

    const fs::path made = dir() / "made";
    PrematureExitFile own;
    EXPECT_EQ(own.create(env_of({{kPrematureExitFileVariable, made.string()}})), std::nullopt);
    EXPECT_TRUE(fs::is_regular_file(made));
    own.remove();
    // symlink_status does not follow links, so even a dangling link left under the name would
    // count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(made)));

    PrematureExitFile replaced;
    // The name is free again after own.remove(), so this object makes the file itself and
    // remembers it; otherwise remove() would return before looking at what the name holds.
    EXPECT_EQ(replaced.create(env_of({{kPrematureExitFileVariable, made.string()}})), std::nullopt);
    fs::remove(made);
    fs::create_directory(made);
    std::ofstream(made / "inside", std::ios::binary) << "kept";
    replaced.remove();
    EXPECT_TRUE(fs::is_regular_file(made / "inside"));
}

TEST(ApplyTestBridgeFilter, TheVariableIsTheFilterOnlyWhenTheCommandLineGaveNone) {
    struct Row {
        std::vector<std::string> command_line_filters;
        std::map<std::string, std::string> variables;
        std::vector<std::string> expected;
    };
    // What counts is whether the list of filters is empty, not its text: a single empty filter
    // from the command line still keeps the variable out.
    const std::vector<Row> rows = {
        {{}, {}, {}},
        {{}, {{kTestBridgeFilterVariable, "deliver"}}, {"deliver"}},
        // The whole value is one pattern, blanks and separators included.
        {{}, {{kTestBridgeFilterVariable, "a b:c,-d"}}, {"a b:c,-d"}},
        {{"setup"}, {{kTestBridgeFilterVariable, "deliver"}}, {"setup"}},
        {{""}, {{kTestBridgeFilterVariable, "deliver"}}, {""}},
        {{}, {{kTestBridgeFilterVariable, ""}}, {}},
    };
    for (const Row& row : rows) {
        RunOptions options;
        options.filters = row.command_line_filters;
        // Values set beforehand show that taking the filter from the variable leaves the other
        // options alone.
        options.skip = {"kept"};
        options.exact = true;
        apply_test_bridge_filter(options, env_of(row.variables));
        EXPECT_EQ(options.filters, row.expected);
        EXPECT_EQ(options.skip, std::vector<std::string>{"kept"});
        EXPECT_TRUE(options.exact);
    }
}

}  // namespace
}  // namespace golden
