// Creates the report that the options chose, for a run or for a listing.
#pragma once

#include <cstddef>
#include <memory>

#include "runner/options.h"
#include "runner/run_report.h"

namespace golden {

std::unique_ptr<RunReport> make_run_report(const RunOptions& options, bool concurrent);
std::unique_ptr<RunReport> make_listing_report(const RunOptions& options);

}  // namespace golden
