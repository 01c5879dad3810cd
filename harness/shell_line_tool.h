// The cases whose shell lines ran the project's default tool while VELL_BINARY named another: a
// shell line always pipes into the default build, so a user testing a tool of their own learns
// which cases did not test it.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "harness/suite_settings.h"

namespace golden {

class ShellLineDefaultTool {
public:
    // A shell line of `case_name` is about to run the default tool. Any worker thread may call it.
    void note(std::string_view case_name);

    // "note: VELL_BINARY is set, but the shell lines of {cases} ran the default tool, {path}\n", the
    // cases by name; empty when none did, and with hints off (GOLDEN_DIFF), which leave standard error
    // to the reports' own bytes. The default tool as the project root in force makes it.
    std::string notice(const SuiteSettings& settings);

private:
    std::mutex mutex_;
    std::set<std::string> cases_;
};

}  // namespace golden
