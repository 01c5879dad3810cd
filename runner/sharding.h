// The protocol by which a distributed test runner splits one suite over several processes and
// hands it a name filter: environment variables it sets, a file it watches.
//
//   TEST_TOTAL_SHARDS, TEST_SHARD_INDEX  this process runs shard INDEX (0-based) of TOTAL
//   TEST_SHARD_STATUS_FILE               touched at start-up: "this program can shard"
//   TESTBRIDGE_TEST_ONLY                 the name filter, when the command line gives none
//   TEST_PREMATURE_EXIT_FILE             made at start-up, removed when the process ends as it
//                                        should: a file left behind tells of an early end
//
// A set variable is never taken for an unset one: the readers below are given every value's bytes
// (platform::process_environment_bytes), refuse what is not text as they refuse any other value
// they cannot use, and take the status file's path as bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "runner/options.h"
#include "runner/test_entry.h"

namespace golden {

inline constexpr const char* kTotalShardsVariable = "TEST_TOTAL_SHARDS";
inline constexpr const char* kShardIndexVariable = "TEST_SHARD_INDEX";
inline constexpr const char* kShardStatusFileVariable = "TEST_SHARD_STATUS_FILE";
inline constexpr const char* kTestBridgeFilterVariable = "TESTBRIDGE_TEST_ONLY";
inline constexpr const char* kPrematureExitFileVariable = "TEST_PREMATURE_EXIT_FILE";

struct TestShard {
    std::size_t total = 1;
    std::size_t index = 0;  // below total
};

// The shard this process runs; nothing when neither variable is set. Only one of them set, a
// value that is not a number, or an index outside [0, total) is a fatal stop.
std::optional<TestShard> read_test_shard(const platform::EnvLookup& env);

// The entries whose position in `entries` leaves `shard.index` when divided by `shard.total`,
// in their order.
std::vector<TestEntry> keep_shard(std::vector<TestEntry> entries, const TestShard& shard);

// Touches the file named by TEST_SHARD_STATUS_FILE, when it is set. When the file cannot be
// created or touched, returns the message of the error line that ends the process.
std::optional<std::string> announce_sharding_support(const platform::EnvLookup& env);

// The file that TEST_PREMATURE_EXIT_FILE names. The runner reads a file still there once the process
// has ended as a run that did not end as it should: a signal, a run cut short by an output error, a
// fatal error, a crash.
class PrematureExitFile {
public:
    // Creates (or touches) the file when the variable is set. When it cannot, or the name holds
    // something other than a regular file, returns the message of the error line that ends the
    // process.
    std::optional<std::string> create(const platform::EnvLookup& env);
    // Removes the file, once the process is ending as it should: only a file this process made, and
    // only while the name still holds a regular file; a file that was there before stays. One that
    // cannot be removed stays, and the runner takes the end for an early one: nothing better can be
    // done about it.
    void remove();

private:
    // Set only when this process made the file.
    std::optional<std::filesystem::path> made_;
};

// A non-empty TESTBRIDGE_TEST_ONLY becomes the one filter when the command line gave none; one that
// is not text is a fatal stop.
void apply_test_bridge_filter(RunOptions& options, const platform::EnvLookup& env);

}  // namespace golden
