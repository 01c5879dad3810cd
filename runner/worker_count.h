// How many tests a run keeps in flight at once.
#pragma once

#include <cstddef>

#include "platform/env.h"
#include "runner/options.h"

namespace golden {

// --test-threads, else GOLDEN_TEST_THREADS (a bad value is a fatal stop), else the logical
// processor count, else 1.
std::size_t worker_count(const RunOptions& options, const platform::EnvLookup& env);

}  // namespace golden
