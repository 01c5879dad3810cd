/*
 * Checks which entries are selected and how a seed reorders them, with the names as the main
 * evidence. The selection tests build a registry from a list of names, set options and compare the
 * surviving names in order. The seed tests pass the clock reading in, so their results do not
 * depend on the real time. The hash and shuffle tests pin exact numbers from the hash through the
 * names digest and the state steps to the final order, so a mismatch shows at which stage the
 * results first diverge.
 */
#include "runner/selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/test_entry_testing.h"

namespace golden {
namespace {

// Serves both as the registry and as an expected result. The digest, states and orders in the
// shuffle tests are computed from this exact list, so changing, adding or moving a name
// invalidates them.
const std::vector<std::string> kNineNames = {
    "golden_cleanup_session_empty", "golden_deliver", "golden_deliver_no_target", "golden_list_empty",
    "golden_session_resume_empty",  "golden_setup",   "golden_stop_all",          "golden_stop_nonexistent",
    "golden_unknown_cmd",
};

// Keeps the order of `names`. The entries get no body and are not ignored; a test that needs flags
// sets them afterwards.
std::vector<TestEntry> make_entries(const std::vector<std::string>& names) {
    std::vector<TestEntry> entries;
    for (const auto& name : names) {
        TestEntry entry;
        entry.name = name;
        entry.test_type = TestType::integration_test;
        entries.push_back(entry);
    }
    return entries;
}

using testing_support::names_of;

// The views point into the strings of `names`, so that vector must outlive the result; a temporary
// argument would leave them dangling.
std::vector<std::string_view> views_of(const std::vector<std::string>& names) { return {names.begin(), names.end()}; }

struct SelectionCase {
    std::vector<std::string> filters;
    std::vector<std::string> skip;
    bool exact;
    std::vector<std::string> expected;
};

TEST(SelectCases, FiltersAndSkipsOverTheNineCasesKeepRegistryOrder) {
    // Several filters are alternatives, and their order does not affect the result. Matching is
    // case-sensitive. An empty filter is a substring of every name, so it keeps all nine, but with
    // `exact` it equals none. `exact` governs skips too: skipping "golden_deliver" drops two names
    // by substring but one when exact. A name that matches both a filter and a skip is dropped.
    const std::vector<SelectionCase> cases = {
        {{}, {}, false, kNineNames},
        {{"deliver"}, {}, false, {"golden_deliver", "golden_deliver_no_target"}},
        {{"deliver"}, {}, true, {}},
        {{"golden_deliver"}, {}, true, {"golden_deliver"}},
        {{"stop", "setup"}, {}, false, {"golden_setup", "golden_stop_all", "golden_stop_nonexistent"}},
        {{"setup", "stop"}, {}, false, {"golden_setup", "golden_stop_all", "golden_stop_nonexistent"}},
        {{"SETUP"}, {}, false, {}},
        {{""}, {}, false, kNineNames},
        {{""}, {}, true, {}},
        {{},
         {"empty"},
         false,
         {"golden_deliver", "golden_deliver_no_target", "golden_setup", "golden_stop_all", "golden_stop_nonexistent",
          "golden_unknown_cmd"}},
        {{},
         {"golden_deliver"},
         false,
         {"golden_cleanup_session_empty", "golden_list_empty", "golden_session_resume_empty", "golden_setup",
          "golden_stop_all", "golden_stop_nonexistent", "golden_unknown_cmd"}},
        {{},
         {"golden_deliver"},
         true,
         {"golden_cleanup_session_empty", "golden_deliver_no_target", "golden_list_empty",
          "golden_session_resume_empty", "golden_setup", "golden_stop_all", "golden_stop_nonexistent",
          "golden_unknown_cmd"}},
        {{"stop"}, {"all"}, false, {"golden_stop_nonexistent"}},
        {{"golden_setup"}, {"golden_setup"}, true, {}},
    };
    const auto registry = make_entries(kNineNames);
    for (const auto& c : cases) {
        RunOptions options;
        options.filters = c.filters;
        options.skip = c.skip;
        options.exact = c.exact;
        EXPECT_EQ(names_of(select_cases(options, registry)), c.expected)
            << "filters " << ::testing::PrintToString(c.filters) << " skip " << ::testing::PrintToString(c.skip)
            << " exact " << c.exact;
    }
}

// Registry of four: two ignored, one of which expects a failure.
class SelectionFlags : public ::testing::Test {
protected:
    // The tests address these entries by position, so the order of the names and the flags set
    // below must stay in step. Together the four cover each combination of ignored and expected
    // failure.
    SelectionFlags() : registry(make_entries({"a_plain", "b_ignored", "c_expects", "d_ignored_expects"})) {
        registry[1].ignore = true;
        registry[2].expected_failure = ExpectedFailure::any();
        registry[3].ignore = true;
        registry[3].ignore_message = "slow";
        registry[3].expected_failure = ExpectedFailure::containing("boom");
    }
    std::vector<TestEntry> registry;
};

TEST_F(SelectionFlags, IgnoredModesSelectAndClearTheFlagInTheCopiesOnly) {
    RunOptions options;
    // The default mode keeps ignored entries in the selection with their flag still set, which is
    // what lets list_cases count them as ignored.
    auto selected = select_cases(options, registry);
    EXPECT_EQ(names_of(selected), names_of(registry));
    EXPECT_TRUE(selected[1].ignore);
    EXPECT_TRUE(selected[3].ignore);

    options.ignored_mode = IgnoredMode::Include;
    selected = select_cases(options, registry);
    EXPECT_EQ(names_of(selected), names_of(registry));
    for (const auto& entry : selected) {
        EXPECT_FALSE(entry.ignore) << entry.name;
    }

    options.ignored_mode = IgnoredMode::Only;
    selected = select_cases(options, registry);
    // An ASSERT, because the lines below index into the result and would read past its end if
    // fewer than two entries came back.
    ASSERT_EQ(names_of(selected), (std::vector<std::string>{"b_ignored", "d_ignored_expects"}));
    EXPECT_FALSE(selected[0].ignore);
    EXPECT_FALSE(selected[1].ignore);
    // Nothing but the flag changes.
    EXPECT_EQ(selected[1].ignore_message, "slow");
    EXPECT_EQ(selected[1].expected_failure.message, "boom");

    EXPECT_TRUE(registry[1].ignore);
    EXPECT_TRUE(registry[3].ignore);
}

TEST_F(SelectionFlags, ExcludingExpectedFailuresDropsBothKinds) {
    RunOptions options;
    options.exclude_expected_failures = true;
    EXPECT_EQ(names_of(select_cases(options, registry)), (std::vector<std::string>{"a_plain", "b_ignored"}));
    // The two conditions combine: the mode alone would leave b_ignored and d_ignored_expects, and
    // the exclusion removes the second.
    options.ignored_mode = IgnoredMode::Only;
    EXPECT_EQ(names_of(select_cases(options, registry)), (std::vector<std::string>{"b_ignored"}));
}

TEST(SelectCases, OnlyIgnoredOverTheNineCasesSelectsNothingAndIncludeSelectsAll) {
    const auto registry = make_entries(kNineNames);
    RunOptions options;
    options.ignored_mode = IgnoredMode::Only;
    EXPECT_TRUE(select_cases(options, registry).empty());
    options.ignored_mode = IgnoredMode::Include;
    EXPECT_EQ(names_of(select_cases(options, registry)), kNineNames);
}

TEST(ChooseShuffleSeed, GivenSeedWinsThenTheClockThenNothing) {
    // The odd 5 ns show that the seed keeps full clock precision: 1 s + 5 ns must come back as
    // 1'000'000'005.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1) + std::chrono::nanoseconds(5));
    RunOptions options;
    EXPECT_EQ(choose_shuffle_seed(options, now), std::nullopt);
    // Zero is a real seed, distinct from having none, and a given seed is enough without the
    // shuffle flag.
    options.shuffle_seed = 0;
    EXPECT_EQ(choose_shuffle_seed(options, now), 0u);
    options.shuffle = true;
    options.shuffle_seed = 42;
    EXPECT_EQ(choose_shuffle_seed(options, now), 42u);
    options.shuffle_seed.reset();
    EXPECT_EQ(choose_shuffle_seed(options, now), 1'000'000'005u);
    // The epoch itself is still a valid time and gives seed 0; only a time before it is fatal.
    EXPECT_EQ(choose_shuffle_seed(options, std::chrono::system_clock::time_point{}), 0u);
}

TEST(ChooseShuffleSeedDeathTest, ClockBeforeTheEpochIsAFatalStop) {
    RunOptions options;
    options.shuffle = true;
    // 1500 ms before the epoch, which the message gives as the positive distance 1.5s. EXPECT_EXIT
    // runs the call in a child process, so the fatal stop does not end the test program.
    const auto before = std::chrono::system_clock::time_point(-std::chrono::milliseconds(1500));
    EXPECT_EXIT(choose_shuffle_seed(options, before), ::testing::ExitedWithCode(101),
                "Failed to get system time: TimeBeforeEpoch\\(1\\.5s\\)");
}

TEST(SipHash, PublishedSipHash24VectorsWithKeyZeroToFifteen) {
    // Stored little-endian, the two words are the key bytes 0x00 to 0x0f in order.
    const std::uint64_t k0 = 0x0706050403020100, k1 = 0x0f0e0d0c0b0a0908;
    struct Vector {
        std::size_t length;
        std::uint64_t digest;
    };
    // The lengths lie around the 8-byte message word: 7 bytes leave a partial word, 8 fill exactly
    // one, and 15 fill one and leave seven bytes over.
    const Vector vectors[] = {
        {0, 0x726fdb47dd0e0e31}, {1, 0x74f839c593dc67fd}, {2, 0x0d6c8009d9a94f5a},
        {7, 0xab0200f58b01d137}, {8, 0x93f5f5799a932462}, {15, 0xa129ca6149be45e5},
    };
    for (const auto& v : vectors) {
        std::string message;
        for (std::size_t i = 0; i < v.length; ++i) {
            message.push_back(static_cast<char>(i));
        }
        EXPECT_EQ(siphash(message, 2, 4, k0, k1), v.digest) << "length " << v.length;
    }
}

// Computed once with a separate, independently written implementation.
TEST(SipHash, SipHash13Values) {
    const std::uint64_t k0 = 0x0706050403020100, k1 = 0x0f0e0d0c0b0a0908;
    EXPECT_EQ(siphash13("", k0, k1), 0xabac0158050fc4dcu);
    // The length is given because the literal starts with a zero byte; built from the pointer
    // alone, the string would be empty.
    EXPECT_EQ(siphash13(std::string("\x00\x01\x02\x03\x04\x05\x06", 7), k0, k1), 0xd3927d989bb11140u);
    EXPECT_EQ(siphash13(std::string("\x00\x01\x02\x03\x04\x05\x06\x07", 8), k0, k1), 0x369095118d299a8eu);
    EXPECT_EQ(siphash13(""), 0xd1fba762150c532cu);
    EXPECT_EQ(siphash13("a"), 0x407448d2b89b1813u);
    EXPECT_EQ(siphash13("hello world"), 0xb1b1f2e707e4ac8au);
    EXPECT_EQ(siphash13("0123456789abcdef"), 0x1d42b30f7e060c24u);
}

TEST(Shuffle, SeedOneOverTheNineCases) {
    const auto names = views_of(kNineNames);
    const std::uint64_t hash = names_hash(names);
    EXPECT_EQ(hash, 0x185b113ddc0652f1u);
    // Each state modulo the number of places still open picks an offset from the current position.
    // Pick 5 swaps positions 0 and 5, bringing golden_setup to the front; pick 3 swaps positions 1
    // and 4 (1 + 3), bringing golden_session_resume_empty; pick 4 swaps positions 2 and 6 (2 + 4),
    // bringing golden_stop_all. These are the first three names expected below.
    std::uint64_t state = next_shuffle_state(1, hash);
    EXPECT_EQ(state, 0x626ba6030e940a4du);
    EXPECT_EQ(state % 9, 5u);
    state = next_shuffle_state(state, hash);
    EXPECT_EQ(state, 0xa2a31f8da22321cbu);
    EXPECT_EQ(state % 8, 3u);
    state = next_shuffle_state(state, hash);
    EXPECT_EQ(state, 0xa151d0a46844dc4cu);
    EXPECT_EQ(state % 7, 4u);

    auto entries = make_entries(kNineNames);
    // Entry 5 is the one that moves to position 0, so finding the message there shows that whole
    // entries move, not just their names.
    entries[5].ignore_message = "travels with its entry";
    shuffle_cases(1, entries);
    EXPECT_EQ(names_of(entries),
              (std::vector<std::string>{"golden_setup", "golden_session_resume_empty", "golden_stop_all",
                                        "golden_list_empty", "golden_deliver", "golden_cleanup_session_empty",
                                        "golden_unknown_cmd", "golden_stop_nonexistent", "golden_deliver_no_target"}));
    EXPECT_EQ(entries[0].ignore_message, "travels with its entry");
}

TEST(Shuffle, DependsOnTheSelectionAndTheSeed) {
    // The digest covers just the names being shuffled, so a filtered run has its own order under
    // the same seed rather than the full order with gaps.
    auto deliver = make_entries({"golden_deliver", "golden_deliver_no_target"});
    shuffle_cases(1, deliver);
    EXPECT_EQ(names_of(deliver), (std::vector<std::string>{"golden_deliver_no_target", "golden_deliver"}));

    const auto names = views_of(kNineNames);
    const auto seed0 = shuffle_order(0, names);
    // Each value is an old position: place 0 takes the element from index 1, golden_deliver, and
    // the last place takes index 0. Asking again must give the same list, so no state may carry
    // over between calls.
    EXPECT_EQ(seed0, (std::vector<std::size_t>{1, 2, 3, 5, 8, 7, 4, 6, 0}));
    EXPECT_EQ(shuffle_order(0, names), seed0);
}

TEST(Shuffle, NothingToMoveWithNoneOrOneEntry) {
    EXPECT_TRUE(shuffle_order(7, {}).empty());
    // With a single entry, any state modulo 1 is 0, so no seed can move it, from the smallest to
    // the largest 64-bit value.
    for (std::uint64_t seed : {0ull, 1ull, 0xffffffffffffffffull}) {
        auto one = make_entries({"only"});
        shuffle_cases(seed, one);
        EXPECT_EQ(names_of(one), (std::vector<std::string>{"only"}));
    }
}

}  // namespace
}  // namespace golden
