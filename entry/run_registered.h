// The entry operation of a suite: everything between the process's arguments and its exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runner/run_report.h"
#include "runner/test_entry.h"

namespace golden {

// What a suite adds to its runs beside its entries.
struct SuiteRunExtras {
    // What the run tests, for the reports that record it (the results file).
    std::vector<RunProperty> properties = {};
    // Called in a run once its last entry has ended, before the summary (see EngineSettings).
    std::function<void()> after_last_entry = {};
    // Called after the summary of a run in which every registered entry ran and passed: only then
    // has every entry done all it does, so that what none of them used is known. What it returns
    // goes to standard error; the exit status stays the run's.
    std::function<std::string()> after_every_entry_passed = {};
    // Called at the end of every run, after its summary (and after the text above) or after the error
    // line of a run that an output error cut short: what it returns goes to standard error.
    std::function<std::string()> after_run = {};
};

// Parses the arguments (the invocation name first), prints help, lists or runs the entries
// through the report the options chose, and returns the process exit status (0 or 101) after
// writing any error line to standard error.
int run_registered(const std::vector<std::string>& arguments, const std::vector<TestEntry>& entries,
                   const SuiteRunExtras& extras = {});

}  // namespace golden
