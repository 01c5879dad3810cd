// The counters, result lists and log file of one run, and the verdict rule.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "runner/outcome.h"
#include "runner/test_entry.h"

namespace golden {

using EntryOutput = std::pair<TestEntry, std::string>;

struct RunSummary {
    std::optional<platform::OutputFile> log_file;
    std::size_t total = 0;
    std::size_t filtered_out = 0;
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::size_t ignored = 0;
    std::size_t measured = 0;
    Duration run_time{0};
    std::vector<EntryOutput> failures;
    std::vector<EntryOutput> time_limit_failures;
    std::vector<EntryOutput> successes;
    std::vector<EntryOutput> ignores;
    bool show_output = false;

    // Creates the summary; opens (truncating) the log file when a path is given.
    static platform::Result<RunSummary> create(const std::optional<std::string>& logfile, bool show_output);

    // "{result} {name}[ <{time}>]\n" to the log file, when one is open.
    platform::Status log_result(const TestEntry& entry, const TestOutcome& outcome,
                                const std::optional<Duration>& elapsed);
    // "{kind} {name}\n" to the log file, when one is open (listings).
    platform::Status log_listed(const TestEntry& entry, std::string_view kind);

    // Counter first, then the list; FailedWithMessage keeps "note: {message}" after the output.
    void count_result(const TestEntry& entry, const TestOutcome& outcome, std::string captured);

    bool verdict() const { return failed == 0; }
};

}  // namespace golden
