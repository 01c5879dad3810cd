// The built suite run the way a distributed test runner runs it: one process per shard, a status
// file that says the suite can shard, a name filter handed over in the environment; and the same
// runs without those variables, which must stay exactly as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;

// Both values are strings so that rows can pass text that is no number, such as `three` or
// `3\xff`. This helper always sets the two variables together; a test that needs just one of them
// builds its Environment by hand.
Environment shard(const std::string& total, const std::string& index) {
    return {{"TEST_TOTAL_SHARDS", total}, {"TEST_SHARD_INDEX", index}};
}

// `left` is taken by value and extended, so operands that the tests use again, such as `announce`
// or `deliver`, keep their own entries. The entries of `right` follow those of `left`, and a name
// present in both is not merged.
Environment operator+(Environment left, const Environment& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// A run on one thread of `names` out of all the cases, every case passing: the pretty report in
// full, the time masked.
std::string pretty_run(const std::vector<std::string>& names) {
    // Only a count of one takes the singular. An empty shard still has a report, which opens with
    // `running 0 tests`.
    std::string text = "\nrunning " + std::to_string(names.size()) + (names.size() == 1 ? " test\n" : " tests\n");
    for (const std::string& name : names) {
        text += "test " + name + " ... ok\n";
    }
    // The filtered-out count is worked out from the number of names alone, so cases left to other
    // shards are counted together with those a filter dropped. The time is the literal `Ts`, so
    // actual output has to go through mask_run_details before it is compared with this text.
    return text + "\ntest result: ok. " + std::to_string(names.size()) + " passed; 0 failed; 0 ignored; 0 measured; " +
           std::to_string(filtered_out(names.size())) + " filtered out; finished in Ts\n\n";
}

std::string pretty_listing(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += name + ": test\n";
    }
    // The blank line separates the names from the totals, so an empty listing is just `0 tests, 0
    // benchmarks` and its newline.
    if (!names.empty()) {
        text += "\n";
    }
    return text + std::to_string(names.size()) + (names.size() == 1 ? " test" : " tests") + ", 0 benchmarks\n";
}

// The names of the "test {name} ... ok" lines, in output order.
std::vector<std::string> names_run(const std::string& output) {
    std::vector<std::string> names;
    // A case that ends in anything but `ok` does not match and is missing from the result, so
    // callers notice a failure as a missing name.
    const std::regex line("test (\\S+) \\.\\.\\. ok\n");
    // The iterator refers to `output` and `line` without copying them, so both must outlive the
    // loop. A default-constructed iterator marks the end.
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

// A fatal stop of the runner's main thread with `message`, the report's thread id and position
// left open.
void expect_fatal_stop(const Execution& run, const std::string& message) {
    // The checks up to the size assertion are non-fatal, so one bad run reports its exit code, its
    // standard output and its header together.
    EXPECT_EQ(run.exit_code, 101) << message;
    EXPECT_EQ(run.standard_output, "") << message;
    const std::string report = mask_run_details(run.standard_error);
    const std::string header = "\nthread 'main' (TID) panicked at runner/sharding.cpp:";
    EXPECT_EQ(report.substr(0, header.size()), header) << run.standard_error;
    // The tail starts with the colon that follows the column number, which leaves exactly
    // `line:column` between header and tail.
    const std::string tail = ":\n" + message + "\n" + std::string(kBacktraceNote);
    // This has to stop the helper: with a report shorter than the tail, the unsigned subtraction
    // below would wrap round and substr would throw. The assertion returns from this function
    // only, so a caller looping over rows goes on to its next row.
    ASSERT_GE(report.size(), tail.size()) << run.standard_error;
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail) << run.standard_error;
    // regex_match must consume the whole middle part, so text such as `120:5` passes while any
    // extra word beside the position fails.
    EXPECT_TRUE(std::regex_match(report.substr(header.size(), report.size() - header.size() - tail.size()),
                                 std::regex("[0-9]+:[0-9]+")))
        << run.standard_error;
}

// Shard `index` of `total` holds the positions index, index + total, index + 2 * total and so on.
// Of the nine known names, shard 1 of 3 gets positions 1, 4 and 7, and shard 3 of 4 gets 3 and 7.
// Shard 9 of 12 starts past the last position, 8, so it runs nothing and still succeeds.
TEST(SuiteSharding, EachShardRunsEveryTotalthCaseFromItsIndex) {
    struct Row {
        std::string total;
        std::string index;
        std::vector<std::string> names;
    };
    const std::vector<Row> rows = {
        {"3", "0", {"golden_cleanup_session_empty", "golden_list_empty", "golden_stop_all"}},
        {"3", "1", {"golden_deliver", "golden_session_resume_empty", "golden_stop_nonexistent"}},
        {"3", "2", {"golden_deliver_no_target", "golden_setup", "golden_unknown_cmd"}},
        {"4", "3", {"golden_list_empty", "golden_stop_nonexistent"}},
        {"12", "9", {}},
    };
    std::map<std::string, int> runs_of_each;
    for (const Row& row : rows) {
        // Selecting the known names fixes the positions that the table relies on, even if the
        // suite lists further cases. One thread keeps the report in the order of the names, as
        // pretty_run writes it.
        const Execution run =
            run_suite(with({"--test-threads", "1"}, selecting(kKnownCaseNames)), shard(row.total, row.index));
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(mask_run_details(run.standard_output), pretty_run(row.names)) << row.total << " " << row.index;
        EXPECT_EQ(run.standard_error, "");
        // Only the rows with a total of 3 cover all the shards of one split. Counting the 4/3 row
        // as well would give golden_list_empty a second run.
        if (row.total == "3") {
            for (const std::string& name : names_run(run.standard_output)) {
                ++runs_of_each[name];
            }
        }
    }
    // The three shards of three: every case once, none twice.
    ASSERT_EQ(runs_of_each.size(), kKnownCaseNames.size());
    // operator[] inserts a zero for an absent name, which is why the size is asserted before this
    // loop and why a name that never ran fails here with 0 instead of 1.
    for (const std::string& name : kKnownCaseNames) {
        EXPECT_EQ(runs_of_each[name], 1) << name;
    }
}

TEST(SuiteSharding, ShardsSplitWhatSelectionKeptBeforeTheShuffle) {
    // Selection keeps five; shard 1 of 2 takes the second and fourth.
    const Execution filtered = run_suite(
        with({"--test-threads", "1"}, selecting({"golden_cleanup_session_empty", "golden_session_resume_empty",
                                                 "golden_setup", "golden_stop_all", "golden_stop_nonexistent"})),
        shard("2", "1"));
    // The names tell the two orders apart. Splitting the nine known cases first would give shard 1
    // of 2 the positions 1, 3, 5 and 7, of which the selection keeps golden_setup and
    // golden_stop_nonexistent, not these two.
    EXPECT_EQ(mask_run_details(filtered.standard_output),
              pretty_run({"golden_session_resume_empty", "golden_stop_all"}));

    // Of the nine, seed 1 would put golden_setup, golden_list_empty and golden_unknown_cmd at
    // positions 0, 3 and 6: shard 0 of 3 must still hold its own three, in whatever order.
    const Execution shuffled = run_suite(
        with({"-Z", "unstable-options", "--shuffle-seed", "1", "--test-threads", "1"}, selecting(kKnownCaseNames)),
        shard("3", "0") + Environment{{"GOLDEN_UNSTABLE", ""}});
    EXPECT_EQ(shuffled.exit_code, 0);
    const std::vector<std::string> ran = names_run(shuffled.standard_output);
    // Comparing sets leaves the shuffled order open but would hide a case that ran twice; the
    // count of 3 in the header checked next covers that.
    EXPECT_EQ(std::set<std::string>(ran.begin(), ran.end()),
              (std::set<std::string>{"golden_cleanup_session_empty", "golden_list_empty", "golden_stop_all"}));
    EXPECT_NE(mask_run_details(shuffled.standard_output).find("\nrunning 3 tests (shuffle seed: 1)\n"),
              std::string::npos)
        << shuffled.standard_output;
    EXPECT_NE(
        mask_run_details(shuffled.standard_output).find("; " + std::to_string(filtered_out(3)) + " filtered out; "),
        std::string::npos);
}

TEST(SuiteSharding, JsonSummaryCountsTheOtherShardsAsFilteredOut) {
    const Execution run = run_suite(
        with({"-Z", "unstable-options", "--format", "json", "--test-threads", "1"}, selecting(kKnownCaseNames)),
        shard("4", "0") + Environment{{"GOLDEN_UNSTABLE", ""}});
    EXPECT_EQ(run.exit_code, 0);
    const std::string& out = run.standard_output;
    // The started event counts only this shard's cases: positions 0, 4 and 8 of nine, hence 3. If
    // the output has no newline, npos + 1 wraps to 0, the substring is empty and the check fails
    // without throwing.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 3 }\n");
    // The closing comma is part of the search text, so a longer number that merely begins with the
    // expected digits does not match.
    EXPECT_NE(out.find("\"passed\": 3, \"failed\": 0, \"ignored\": 0, \"measured\": 0, \"filtered_out\": " +
                       std::to_string(filtered_out(3)) + ", "),
              std::string::npos)
        << out;
}

TEST(SuiteSharding, BadShardVariablesAreFatalStopsBeforeAnyOutput) {
    struct Row {
        Environment environment;
        std::string message;
    };
    // The highest index a message allows is the total less one, so a total of 3 gives `0 to 2` and
    // an index of 3 is the first one too large. With a total of 0 no index could be valid, and the
    // message is about the total itself.
    const std::vector<Row> rows = {
        {{{"TEST_TOTAL_SHARDS", "3"}},
         "TEST_TOTAL_SHARDS is `3` but TEST_SHARD_INDEX is not set; set both or neither."},
        {{{"TEST_SHARD_INDEX", "1"}}, "TEST_SHARD_INDEX is `1` but TEST_TOTAL_SHARDS is not set; set both or neither."},
        {shard("three", "0"), "TEST_TOTAL_SHARDS is `three`, should be a positive integer."},
        {shard("0", "0"), "TEST_TOTAL_SHARDS is `0`, should be a positive integer."},
        {shard("3", "x"), "TEST_SHARD_INDEX is `x`, should be an integer from 0 to 2, as TEST_TOTAL_SHARDS is `3`."},
        {shard("3", "3"), "TEST_SHARD_INDEX is `3`, should be an integer from 0 to 2, as TEST_TOTAL_SHARDS is `3`."},
        {shard("3", "-1"), "TEST_SHARD_INDEX is `-1`, should be an integer from 0 to 2, as TEST_TOTAL_SHARDS is `3`."},
        // Bytes that are not text are values all the same, shown with U+FFFD.
        {shard("3\xff", "0"), "TEST_TOTAL_SHARDS is `3\xEF\xBF\xBD`, should be a positive integer."},
        {shard("3", "1\xff"),
         "TEST_SHARD_INDEX is `1\xEF\xBF\xBD`, should be an integer from 0 to 2, as TEST_TOTAL_SHARDS is `3`."},
    };
    for (const Row& row : rows) {
        expect_fatal_stop(run_suite({}, row.environment), row.message);
    }
}

TEST(SuiteSharding, ListingsAreNotShardedNorStoppedByShardVariables) {
    const Execution plain = run_suite({"--list"});
    // The plain listing is checked against the full list first. Otherwise the comparisons in the
    // loop would only show that the listings agree with each other.
    EXPECT_EQ(plain.standard_output, pretty_listing(listed_case_names()));
    // The last two environments, an index beyond the total and a lone index that is no number, are
    // of the kind that stops a run. A listing must ignore them and still exit with 0.
    for (const Environment& environment : {shard("3", "1"), shard("3", "7"), Environment{{"TEST_SHARD_INDEX", "x"}}}) {
        const Execution listing = run_suite({"--list"}, environment);
        EXPECT_EQ(listing.exit_code, 0);
        EXPECT_EQ(listing.standard_output, plain.standard_output);
        EXPECT_EQ(listing.standard_error, "");
    }
}

// GoogleTest builds a new fixture object for each test, so no two tests share a directory.
// status() only composes a path; the file exists once a test or the suite creates it.
class SuiteShardStatusFile : public ::testing::Test {
protected:
    fs::path status() const { return dir_.path() / "shard.status"; }

private:
    platform::TempDir dir_ = fresh_dir();
};

TEST_F(SuiteShardStatusFile, RunAndListingCreateTheFileWithOrWithoutShards) {
    const Environment announce{{"TEST_SHARD_STATUS_FILE", status().string()}};
    for (const Environment& environment : {announce, announce + shard("2", "0")}) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--list"}, std::vector<std::string>{"stop"}}) {
            // The file is removed before each of the four combinations, so its presence afterwards
            // proves that this very run made it. Removing a file that is not there is no error,
            // which covers the first pass.
            fs::remove(status());
            const Execution run = run_suite(arguments, environment);
            EXPECT_EQ(run.exit_code, 0) << arguments[0];
            EXPECT_TRUE(fs::is_regular_file(status())) << arguments[0];
            EXPECT_EQ(fs::file_size(status()), 0u);
        }
    }
}

TEST_F(SuiteShardStatusFile, ANameThatIsNotTextIsCreatedByItsBytes) {
    // The byte 0xff never occurs in valid UTF-8, so a suite that converted the path to text and
    // back would create a file with some other name.
    const fs::path odd = status().parent_path() / "shard-\xff.status";
    const Execution run = run_suite({"--list"}, {{"TEST_SHARD_STATUS_FILE", odd.string()}});
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_TRUE(fs::is_regular_file(odd));
    fs::remove(odd);
}

TEST_F(SuiteShardStatusFile, AnExistingFileIsTouchedNotRewritten) {
    write_bytes(status(), "left by the runner");
    // The old time is derived from the file's own timestamp, so no other clock has to agree with
    // it.
    const auto long_ago = fs::last_write_time(status()) - std::chrono::hours(48);
    fs::last_write_time(status(), long_ago);

    const Execution run = run_suite({"--list"}, {{"TEST_SHARD_STATUS_FILE", status().string()}});

    EXPECT_EQ(run.exit_code, 0);
    // A touch moves the time about 48 hours past `long_ago`. The threshold of 47 leaves an hour
    // for timestamp rounding, while an untouched file stays at 0 hours and fails.
    EXPECT_GT(fs::last_write_time(status()), long_ago + std::chrono::hours(47));
    EXPECT_EQ(read_bytes(status()), "left by the runner");
}

TEST_F(SuiteShardStatusFile, AFileThatCannotBeCreatedEndsTheProcessWithAnErrorLine) {
    // This only builds the path. The next step makes its parent a regular file, so creating
    // anything below it fails with error 20, not with the error 2 of a missing directory.
    const std::string path = (status() / "inside").string();
    write_bytes(status(), "");  // a file where a directory would have to be
    const Execution run = run_suite({}, {{"TEST_SHARD_STATUS_FILE", path}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error,
              "error: cannot create or touch TEST_SHARD_STATUS_FILE `" + path + "`: Not a directory (os error 20)\n");

    const std::string missing = (status().parent_path() / "missing" / "status").string();
    // Unlike the shard variables, a status file that cannot be made ends a listing too, before any
    // name is printed.
    const Execution listing = run_suite({"--list"}, {{"TEST_SHARD_STATUS_FILE", missing}});
    EXPECT_EQ(listing.exit_code, 101);
    EXPECT_EQ(listing.standard_output, "");
    EXPECT_EQ(listing.standard_error, "error: cannot create or touch TEST_SHARD_STATUS_FILE `" + missing +
                                          "`: No such file or directory (os error 2)\n");
}

TEST(SuiteTestBridgeFilter, TheVariableFiltersRunsAndListingsWhenTheCommandLineHasNoFilter) {
    const Environment deliver{{"TESTBRIDGE_TEST_ONLY", "deliver"}};
    // The expected names are picked from the suite's own listing, so a new case with `deliver` in
    // its name needs no change here.
    const std::vector<std::string> delivering = listed_case_names_containing("deliver");
    const Execution run = run_suite({"--test-threads", "1"}, deliver);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(mask_run_details(run.standard_output), pretty_run(delivering));

    EXPECT_EQ(run_suite({"--list"}, deliver).standard_output, pretty_listing(delivering));
    // The command line's own --exact applies to it like to any filter.
    EXPECT_EQ(run_suite({"--list", "--exact"}, deliver).standard_output, pretty_listing({}));

    // A filter on the command line wins, even an empty one.
    EXPECT_EQ(mask_run_details(run_suite({"--test-threads", "1", "setup"}, deliver).standard_output),
              pretty_run(listed_case_names_containing("setup")));
    EXPECT_EQ(run_suite({"--list", ""}, deliver).standard_output, pretty_listing(listed_case_names()));

    // Filter first, then shard: shard 1 of 2 keeps every second of the filtered cases.
    std::vector<std::string> second_shard;
    // The start is the shard index and the step is the total. With golden_deliver at 0 and
    // golden_deliver_no_target at 1, the second of them belongs to this shard.
    for (std::size_t position = 1; position < delivering.size(); position += 2) {
        second_shard.push_back(delivering[position]);
    }
    EXPECT_EQ(mask_run_details(run_suite({"--test-threads", "1"}, deliver + shard("2", "1")).standard_output),
              pretty_run(second_shard));
}

TEST(SuiteTestBridgeFilter, AValueThatIsNotTextIsAFatalStop) {
    // Listings are included because this variable filters them as well, so a value that cannot be
    // read stops them just like runs.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"--list"}}) {
        expect_fatal_stop(run_suite(arguments, {{"TESTBRIDGE_TEST_ONLY", "deliver\xff"}}),
                          "TESTBRIDGE_TEST_ONLY is not valid Unicode text");
    }
}

TEST(SuiteTestBridgeFilter, AnEmptyValueFiltersNothing) {
    // `--exact` gives this check its force: an empty value treated as a filter would then equal no
    // name and list nothing, whereas as a substring it would match every name and the difference
    // would not show.
    EXPECT_EQ(run_suite({"--list", "--exact"}, {{"TESTBRIDGE_TEST_ONLY", ""}}).standard_output,
              pretty_listing(listed_case_names()));
}

// With none of the variables set, or with values that change nothing, every byte is as before.
TEST(SuiteShardingOff, OutputsAreThoseOfARunWithoutTheVariables) {
    const Execution off = run_suite({"--test-threads", "1"});
    EXPECT_EQ(off.exit_code, 0);
    // The baseline is compared with the full expected report first, so the later comparison with
    // it cannot pass on two equally wrong outputs.
    EXPECT_EQ(mask_run_details(off.standard_output), pretty_run(listed_case_names()));
    EXPECT_EQ(off.standard_error, "");
    EXPECT_EQ(run_suite({"--list"}).standard_output, pretty_listing(listed_case_names()));

    const platform::TempDir dir = fresh_dir();
    // With a total of 1 and an index of 0 every position belongs to the shard. The status file is
    // the one setting here with an effect, and that effect is outside the output.
    const Environment no_change =
        shard("1", "0") +
        Environment{{"TESTBRIDGE_TEST_ONLY", ""}, {"TEST_SHARD_STATUS_FILE", (dir.path() / "s").string()}};
    const Execution trivially_sharded = run_suite({"--test-threads", "1"}, no_change);
    EXPECT_EQ(trivially_sharded.exit_code, 0);
    EXPECT_EQ(mask_run_details(trivially_sharded.standard_output), mask_run_details(off.standard_output));
    EXPECT_EQ(trivially_sharded.standard_error, "");

    const Environment unstable{{"GOLDEN_UNSTABLE", ""}};
    const std::vector<std::string> junit{"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"};
    // Both runs get the same arguments and GOLDEN_UNSTABLE, so `no_change` is the only difference
    // between them. The outputs are compared directly, without masking.
    EXPECT_EQ(run_suite(junit, unstable + no_change).standard_output, run_suite(junit, unstable).standard_output);
}

}  // namespace
}  // namespace golden::e2e
