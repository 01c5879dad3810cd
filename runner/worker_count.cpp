/*
 * Settles the number of tests in flight by asking one source after another and returning at the
 * first that answers. The environment comes in as a lookup, so a caller can supply values without
 * changing the process.
 */
#include "runner/worker_count.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/thread.h"
#include "runner/decimal.h"
#include "runner/failure_report.h"

namespace golden {

std::size_t worker_count(const RunOptions& options, const platform::EnvLookup& env) {
    // Returning here leaves the variable unread, so a bad value in it cannot stop a run that was
    // given the option.
    if (options.test_threads) {
        return *options.test_threads;
    }
    if (std::optional<std::string> value = env(kTestThreadsVariable)) {
        const auto parsed = parse_decimal(*value, SIZE_MAX);
        const auto* count = std::get_if<std::uint64_t>(&parsed);
        // A null `count` means the text did not parse; zero does parse and is refused here.
        if (count == nullptr || *count == 0) {
            fatal_stop(std::string(kTestThreadsVariable) + " is `" + *value + "`, should be a positive integer.");
        }
        return static_cast<std::size_t>(*count);
    }
    const std::size_t processors = platform::available_parallelism();
    return processors > 0 ? processors : 1;
}

}  // namespace golden
