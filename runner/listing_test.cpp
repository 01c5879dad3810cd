/*
 * Runs list_cases over three small entries and compares the whole stream of report events, order
 * included, with the expected text. The fixture builds the entries, a recording report turns each
 * event it handles into one string, and the tests vary only the options. The entries' bodies share
 * one flag with the fixture, so a body that ran would leave a trace.
 */
#include "runner/listing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace golden {
namespace {

// Records the listing's events as text.
class RecordingListingReport final : public RunReport {
public:
    std::vector<std::string> events;

    platform::Status listing_started(const ListingStarted&) override { return record("listing_started"); }
    platform::Status test_listed(const TestListed& event) override {
        return record(event.entry.name + ": " + std::string(event.kind));
    }
    platform::Status listing_finished(const ListingFinished& event) override {
        return record("listing_finished " + std::to_string(event.counts.tests) + " tests, " +
                      std::to_string(event.counts.benchmarks) + " benchmarks, " + std::to_string(event.counts.ignored) +
                      " ignored");
    }
    // Overridden so that a listing that started a run would add an unexpected event; the base
    // class's version succeeds without a trace.
    platform::Status run_started(const RunStarted&) override { return record("run_started"); }

private:
    platform::Status record(std::string event) {
        events.push_back(std::move(event));
        return {};
    }
};

class Listing : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"alpha", "beta", "gamma"}) {
            TestEntry entry;
            entry.name = name;
            // Each body holds its own shared_ptr to the one flag, so a body copied along with its
            // entry would still set the flag that the test reads.
            entry.body = [ran = ran_] {
                *ran = true;
                return std::optional<std::string>{};
            };
            entries_.push_back(entry);
        }
        entries_.back().ignore = true;
    }

    // Lists through a recording report; returns the events it got.
    std::vector<std::string> list(const RunOptions& options) {
        RecordingListingReport report;
        platform::Status listed = list_cases(options, entries_, report);
        // gtest evaluates the streamed part only when the check fails, so error() is not called on
        // a successful status.
        EXPECT_TRUE(listed.ok()) << listed.error().diagnostic();
        return report.events;
    }

    std::vector<TestEntry> entries_;
    std::shared_ptr<std::atomic<bool>> ran_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(Listing, ListsTheSelectionThenTheCountsWithoutRunningAnything) {
    using Events = std::vector<std::string>;
    EXPECT_EQ(list({}), (Events{"listing_started", "alpha: test", "beta: test", "gamma: test",
                                "listing_finished 3 tests, 0 benchmarks, 1 ignored"}));

    // All three names contain "a", so the filter alone would keep them all; the skip drops gamma,
    // and with it the one ignored entry, giving 2 tests and 0 ignored.
    RunOptions filtered;
    filtered.filters = {"a"};
    filtered.skip = {"gam"};
    EXPECT_EQ(list(filtered), (Events{"listing_started", "alpha: test", "beta: test",
                                      "listing_finished 2 tests, 0 benchmarks, 0 ignored"}));

    RunOptions only_ignored;
    only_ignored.ignored_mode = IgnoredMode::Only;
    // Selected to run, the ignored entry no longer counts as ignored.
    EXPECT_EQ(list(only_ignored),
              (Events{"listing_started", "gamma: test", "listing_finished 1 tests, 0 benchmarks, 0 ignored"}));
    EXPECT_FALSE(*ran_);
}

TEST_F(Listing, NeverShuffles) {
    RunOptions options;
    // Either setting alone would give a run a seed; with both set, the events still come in
    // registry order.
    options.shuffle_seed = 1;
    options.shuffle = true;
    EXPECT_EQ(list(options), (std::vector<std::string>{"listing_started", "alpha: test", "beta: test", "gamma: test",
                                                       "listing_finished 3 tests, 0 benchmarks, 1 ignored"}));
}

}  // namespace
}  // namespace golden
