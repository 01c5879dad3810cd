// The event interface between the runner and the report formats. Every event is a small value
// that carries all a report needs to know about it; the references inside one are only valid for
// the call.
//
//   listing: listing_started, test_listed per selected entry, listing_finished
//   run:     run_started, then per test test_started, at most one test_long_running and
//            test_finished, then run_finished
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/result.h"
#include "runner/captured_text.h"
#include "runner/outcome.h"
#include "runner/source_position.h"
#include "runner/summary.h"
#include "runner/test_entry.h"

namespace golden {

struct ListingCounts {
    std::size_t tests = 0;
    std::size_t benchmarks = 0;
    std::size_t ignored = 0;
};

struct ListingStarted {};

struct TestListed {
    const TestEntry& entry;
    std::string_view kind;
};

struct ListingFinished {
    ListingCounts counts;
};

// A fact about the whole run that the suite states, such as what it tests, for the reports that
// record such facts.
struct RunProperty {
    std::string name;
    std::string value;
};

struct RunStarted {
    std::size_t test_count = 0;
    // Present only when the run is shuffled.
    std::optional<std::uint64_t> shuffle_seed;
    // The tests of the run in the order they start: a report that must account for every test,
    // those the run never gets to included, copies what it needs of them.
    std::span<const TestEntry* const> tests = {};
    std::span<const RunProperty> properties = {};
};

struct TestStarted {
    const TestEntry& entry;
};

struct TestLongRunning {
    const TestEntry& entry;
};

// What a test wrote while it ran. One copy serves every report: a report that keeps it past the
// event keeps the pointer, and the bytes go when the last holder lets them go. Never null. Parts of
// it may be texts that write themselves: a report writes it piece by piece.
using CapturedOutput = std::shared_ptr<const CapturedText>;

inline CapturedOutput make_captured_output(std::string bytes) {
    return std::make_shared<const CapturedText>(std::move(bytes));
}

inline CapturedOutput share_captured_output(CapturedText text) {
    return std::make_shared<const CapturedText>(std::move(text));
}

// The failure report that ended a test's body: its message lines and where the failing check
// stands (the file relative to the project root, as the report printed it). A long message is given
// by its start, all that any report shows of it, and the count of the bytes after.
struct TestFailure {
    std::string_view message;
    SourcePosition position;
    // Bytes of the message after `message`, which holds its start (kFailureMessageStart).
    std::size_t left_out = 0;
    // What the case said of the failure before its report (CaseFailure::lead); empty if nothing.
    std::string_view lead = {};
};

// How much of a long message a failure gives: far more than any report shows, its first line
// whole.
inline constexpr std::size_t kFailureMessageStart = 64 * 1024;

struct TestFinished {
    const TestEntry& entry;
    const TestOutcome& outcome;
    // Measured only when time limits are on: the console reports show it then and only then.
    std::optional<Duration> elapsed = std::nullopt;
    // Measured for every test that ran (zero for an ignored one), for the results file.
    Duration measured{0};
    CapturedOutput captured = make_captured_output({});
    // Present when the body failed, whatever the outcome made of it (an expected failure passes).
    std::optional<TestFailure> failure = std::nullopt;
};

struct RunFinished {
    const RunSummary& summary;
};

// How the entry words an error that a report met writing its output, for a run as for a listing:
// "io error when listing tests: {diagnostic}".
inline std::string report_write_error_text(const platform::IoError& error) {
    return "io error when listing tests: " + error.diagnostic();
}

// Each report overrides the events it writes something for; the others succeed doing nothing. An
// event returns only whether the report's output was written: the run's verdict comes from the
// counts the engine returns to its caller, never from a report.
class RunReport {
public:
    virtual ~RunReport() = default;

    virtual platform::Status listing_started(const ListingStarted&) { return {}; }
    virtual platform::Status test_listed(const TestListed&) { return {}; }
    virtual platform::Status listing_finished(const ListingFinished&) { return {}; }
    virtual platform::Status run_started(const RunStarted&) { return {}; }
    virtual platform::Status test_started(const TestStarted&) { return {}; }
    virtual platform::Status test_long_running(const TestLongRunning&) { return {}; }
    virtual platform::Status test_finished(const TestFinished&) { return {}; }
    virtual platform::Status run_finished(const RunFinished&) { return {}; }
};

}  // namespace golden
