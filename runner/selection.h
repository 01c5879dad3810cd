// Which registered entries a run or listing sees, and in which order.
#pragma once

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

// The digest of the names in their current order that every shuffle starts from.
std::uint64_t names_hash(const std::vector<std::string_view>& names);
// The reproducible permutation for `seed` over these names: position i of the shuffled list holds
// the element that stood at result[i]. Linear in the number of names.
std::vector<std::size_t> shuffle_order(std::uint64_t seed, const std::vector<std::string_view>& names);
// Reorders the entries in place by shuffle_order.
void shuffle_cases(std::uint64_t seed, std::vector<TestEntry>& entries);

// SipHash-1-3 with a 128-bit key (k0, k1), message words read little-endian.
std::uint64_t siphash13(std::string_view message, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

}  // namespace golden
