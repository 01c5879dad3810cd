// Creates the report that the options chose, for a run or for a listing.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/result.h"
#include "runner/options.h"
#include "runner/run_report.h"

namespace golden {

// Fails when the results file that the environment asks for cannot be created.
platform::Result<std::unique_ptr<RunReport>> make_run_report(const RunOptions& options, bool concurrent);
std::unique_ptr<RunReport> make_listing_report(const RunOptions& options);

}  // namespace golden
