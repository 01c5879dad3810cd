// The configuration of one process run, built once from the command line and the environment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/outcome.h"
#include "runner/report_formats.h"

namespace golden {

// Normal keeps ignored entries in the selection with their mark, while Only selects just those and
// clears the mark, so they no longer count as ignored.
enum class IgnoredMode { Normal, Include, Only };
enum class ColorMode { Auto, Always, Never };

struct RunOptions {
    bool list = false;
    // An empty list selects every name.
    std::vector<std::string> filters;
    bool exact = false;
    // Applied on top of the filters: a name that matches both is dropped.
    std::vector<std::string> skip;
    IgnoredMode ignored_mode = IgnoredMode::Normal;
    bool exclude_expected_failures = false;
    bool bench = false;
    bool run_tests = true;
    std::optional<std::string> logfile;
    bool no_capture = false;
    ColorMode color = ColorMode::Auto;
    std::string format{kDefaultFormat};
    bool show_output = false;
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed;
    std::optional<std::size_t> test_threads;
    // Without a value no limit is enforced. With one, classify_outcome turns a pass into a failure
    // only if fail_on_excess is set.
    std::optional<TimeLimits> time_limits;
    bool fail_fast = false;
};

// Environment variable names of the runner.
inline constexpr const char* kUnstableVariable = "GOLDEN_UNSTABLE";
inline constexpr const char* kNoCaptureVariable = "GOLDEN_NOCAPTURE";
inline constexpr const char* kShuffleVariable = "GOLDEN_SHUFFLE";
inline constexpr const char* kShuffleSeedVariable = "GOLDEN_SHUFFLE_SEED";
inline constexpr const char* kTestThreadsVariable = "GOLDEN_TEST_THREADS";

}  // namespace golden
