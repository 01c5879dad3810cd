// What a case is written with: GOLDEN_CASE and its markers, the sandbox home, the tool runs and the
// checks on them.
#pragma once

#include "harness/sandbox_home.h"  // IWYU pragma: export
#include "harness/suite_checks.h"  // IWYU pragma: export
#include "harness/tool_run.h"      // IWYU pragma: export
#include "runner/case_registry.h"  // IWYU pragma: export
