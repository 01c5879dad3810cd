// The counters of one run and the verdict rule: what the closing lines of every report need.
#pragma once

#include <cstddef>

#include "runner/outcome.h"

namespace golden {

struct RunSummary {
    std::size_t total = 0;
    std::size_t filtered_out = 0;
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::size_t ignored = 0;
    std::size_t measured = 0;
    Duration run_time{0};

    void count_result(const TestOutcome& outcome);

    bool verdict() const { return failed == 0; }
};

}  // namespace golden
