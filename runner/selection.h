// Which registered entries a run or listing sees, and in which order.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runner/options.h"
#include "runner/test_entry.h"

namespace golden {

// Filters, skips, the expected-failure exclusion and the ignored mode; keeps registry order.
std::vector<TestEntry> select_cases(const RunOptions& options, const std::vector<TestEntry>& entries);

// The seed of a shuffled run: --shuffle-seed, else the wall clock in nanoseconds with --shuffle,
// else nothing.
std::optional<std::uint64_t> choose_shuffle_seed(const RunOptions& options);
// The same, with the wall clock read by the caller; a time before 1970 is a fatal stop.
std::optional<std::uint64_t> choose_shuffle_seed(const RunOptions& options, std::chrono::system_clock::time_point now);

// The digest of the names in their current order that every shuffle starts from.
std::uint64_t names_hash(const std::vector<std::string_view>& names);
// One step of the shuffle's state: the hash of the previous state followed by the names hash.
std::uint64_t next_shuffle_state(std::uint64_t state, std::uint64_t names_hash);
// The reproducible permutation for `seed` over these names: position i of the shuffled list holds
// the element that stood at result[i]. Linear in the number of names.
std::vector<std::size_t> shuffle_order(std::uint64_t seed, const std::vector<std::string_view>& names);
// Reorders the entries in place by shuffle_order.
void shuffle_cases(std::uint64_t seed, std::vector<TestEntry>& entries);

// SipHash-c-d with a 128-bit key (k0, k1), message words read little-endian.
std::uint64_t siphash(std::string_view message, int compression_rounds, int finalization_rounds, std::uint64_t k0,
                      std::uint64_t k1);
// SipHash-1-3 with a 128-bit key (k0, k1), message words read little-endian.
std::uint64_t siphash13(std::string_view message, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

}  // namespace golden
