/*
 * Sorts an outcome into passed, ignored or failed; the three failing kinds share `failed`, the one
 * counter verdict() reads, and `total` is left alone.
 */
#include "runner/summary.h"

namespace golden {

void RunSummary::count_result(const TestOutcome& outcome) {
    switch (outcome.kind) {
        case TestOutcome::Kind::Ok:
            ++passed;
            return;
        case TestOutcome::Kind::Ignored:
            ++ignored;
            return;
        case TestOutcome::Kind::Failed:
        case TestOutcome::Kind::FailedWithMessage:
        case TestOutcome::Kind::TimeLimitExceeded:
            ++failed;
            return;
    }
}

}  // namespace golden
