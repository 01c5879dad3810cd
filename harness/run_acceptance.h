// After the summary of a run with failed cases, unless GOLDEN_DIFF is off: one command that accepts
// every failed case update mode can accept, in one run, and for each other failed case a line on
// why it is left out. On CI, which refuses update mode, the command instead copies the actual
// values of those cases from the CI run's artifact over the golden files, when they were saved
// (GOLDEN_ACTUAL_DIR). Nothing is said in update mode, whose accepted cases passed.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/suite_settings.h"

namespace golden {

// Why a failed case that no failed check ended is not for update mode to accept.
inline constexpr std::string_view kNotEndedByACheck =
    "Update mode cannot accept this run: the case failed other than by a check, as its report says.\n";

// A failed case: why update mode is not to accept it, if so, and the names of the actual values
// saved of it.
struct FailedCase {
    std::optional<std::string> refusal;
    std::vector<std::string> saved_values;
};

// The failed cases of one process, by name.
using FailedCases = std::map<std::string, FailedCase>;

// "To accept {cases} in one run, run:", the accept command lines for them, then "{case} is left out:
// {why}" for each of the others; on CI the copy from the artifact of the saved values instead.
// Empty when no failed case is acceptable, in update mode or with hints off.
std::string run_acceptance_text(const FailedCases& failed, const SuiteSettings& settings);

class RunAcceptance {
public:
    // A failed case, and why update mode is not to accept it, if so. Any worker thread may call it.
    void note_failed(std::string_view case_name, FailedCase failed);

    std::string text(const SuiteSettings& settings);

private:
    std::mutex mutex_;
    FailedCases failed_;
};

}  // namespace golden
