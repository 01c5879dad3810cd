/*
 * Decides which registered entries take part and, for a shuffled run, the order they come in.
 * select_cases checks each entry against the options and copies the ones that pass, so the
 * registry itself is left unchanged. choose_shuffle_seed supplies the number that shuffle_cases
 * turns into a permutation, drawing each position from a chain of SipHash states. Every link of
 * that chain also hashes a digest of the names in their current order, so selection has to be
 * complete before shuffling: the same seed over another selection gives another sequence.
 */
#include "runner/selection.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include "runner/failure_report.h"

namespace golden {
namespace {

// Matching is case-sensitive. An empty pattern is found inside every name, but under exact it
// equals only an empty name.
bool pattern_matches(std::string_view pattern, std::string_view name, bool exact) {
    return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
}

bool any_pattern_matches(const std::vector<std::string>& patterns, std::string_view name, bool exact) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return pattern_matches(pattern, name, exact); });
}

// Every rule of selection reads only fields of the registered entry, so one pass decides it
// before anything is copied.
bool is_selected(const RunOptions& options, const TestEntry& entry) {
    // Filters are alternatives, so one match is enough. The emptiness check is needed because
    // any_of over no patterns is false, which would reject every entry.
    if (!options.filters.empty() && !any_pattern_matches(options.filters, entry.name, options.exact)) {
        return false;
    }
    // A skip overrides a filter: with filter "stop" and skip "all", golden_stop_all is dropped
    // although the filter matched it.
    if (!options.skip.empty() && any_pattern_matches(options.skip, entry.name, options.exact)) {
        return false;
    }
    if (options.exclude_expected_failures && entry.expected_failure.kind != ExpectedFailure::Kind::no) {
        return false;
    }
    // Only mode is the one that rejects here; whether the others keep or clear the flag is settled
    // in select_cases.
    return options.ignored_mode != IgnoredMode::Only || entry.ignore;
}

// "12s", "1.5s", "0.000000001s": whole seconds and the nanoseconds without trailing zeros.
std::string duration_debug_text(std::chrono::nanoseconds duration) {
    // The duration must not be negative, since the unsigned cast would turn it into a huge count.
    const auto count = static_cast<std::uint64_t>(duration.count());
    std::string text = std::to_string(count / 1'000'000'000);
    if (const auto fraction = count % 1'000'000'000; fraction != 0) {
        std::string digits = std::to_string(fraction);
        // Padding restores the leading zeros that to_string drops: 50'000'000 becomes "050000000",
        // then trims to "05". The fraction is nonzero here, so the trim always finds a digit to
        // stop at.
        digits.insert(0, 9 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        text += '.' + digits;
    }
    return text + "s";
}

// Shifting instead of copying memory fixes the byte order on every host, so a seed gives the same
// order everywhere.
void store_le64(char* bytes, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

void append_le64(std::string& bytes, std::uint64_t value) {
    char word[8];
    store_le64(word, value);
    bytes.append(word, sizeof word);
}

std::uint64_t read_le64(const unsigned char* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// bits must lie between 1 and 63, because a shift by 64 is undefined.
constexpr std::uint64_t rotate_left(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    // The statement order is part of the algorithm: later lines use words that earlier ones have
    // just changed.
    void round() {
        v0 += v1;
        v1 = rotate_left(v1, 13);
        v1 ^= v0;
        v0 = rotate_left(v0, 32);
        v2 += v3;
        v3 = rotate_left(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotate_left(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotate_left(v1, 17);
        v1 ^= v2;
        v2 = rotate_left(v2, 32);
    }

    void absorb(std::uint64_t word, int rounds) {
        v3 ^= word;
        for (int i = 0; i < rounds; ++i) {
            round();
        }
        v0 ^= word;
    }
};

}  // namespace

std::vector<TestEntry> select_cases(const RunOptions& options, const std::vector<TestEntry>& entries) {
    std::vector<TestEntry> selected;
    for (const TestEntry& entry : entries) {
        if (!is_selected(options, entry)) {
            continue;
        }
        selected.push_back(entry);
        // Cleared only after is_selected has read the registered flag, and only in the copy, so
        // the chosen entry is no longer marked ignored.
        if (options.ignored_mode != IgnoredMode::Normal) {
            selected.back().ignore = false;
        }
    }
    return selected;
}

std::optional<std::uint64_t> choose_shuffle_seed(const RunOptions& options) {
    return choose_shuffle_seed(options, std::chrono::system_clock::now());
}

std::optional<std::uint64_t> choose_shuffle_seed(const RunOptions& options, std::chrono::system_clock::time_point now) {
    // Presence decides, not value: a seed of 0 counts, and a given seed applies even when shuffle
    // is off.
    if (options.shuffle_seed) {
        return options.shuffle_seed;
    }
    if (!options.shuffle) {
        return std::nullopt;
    }
    const auto since_epoch = now.time_since_epoch();
    if (since_epoch < since_epoch.zero()) {
        const auto behind = std::chrono::duration_cast<std::chrono::nanoseconds>(-since_epoch);
        fatal_stop("Failed to get system time: TimeBeforeEpoch(" + duration_debug_text(behind) + ")");
    }
    // Seconds and the rest are combined in unsigned arithmetic so that the nanosecond count wraps
    // modulo 2^64 instead of overflowing, whatever the clock's tick.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
    return static_cast<std::uint64_t>(seconds.count()) * 1'000'000'000u + static_cast<std::uint64_t>(rest.count());
}

// Hashes the count, then for each name a word, the name, a 0xff byte and another word, hence 17
// extra bytes per name. UTF-8 never contains 0xff, so it marks where a name ends. Changing any of
// this framing changes every seeded order.
std::uint64_t names_hash(const std::vector<std::string_view>& names) {
    std::string bytes;
    std::size_t length = 8;
    for (std::string_view name : names) {
        length += 17 + name.size();
    }
    bytes.reserve(length);
    append_le64(bytes, names.size());
    for (std::string_view name : names) {
        append_le64(bytes, 2);
        bytes.append(name);
        bytes.push_back(static_cast<char>(0xff));
        append_le64(bytes, 0);
    }
    return siphash13(bytes);
}

std::uint64_t next_shuffle_state(std::uint64_t state, std::uint64_t names_hash) {
    char bytes[16];
    store_le64(bytes, state);
    store_le64(bytes + 8, names_hash);
    return siphash13(std::string_view(bytes, sizeof bytes));
}

std::vector<std::size_t> shuffle_order(std::uint64_t seed, const std::vector<std::string_view>& names) {
    const std::size_t n = names.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (n == 0) {
        return order;
    }
    const std::uint64_t hash = names_hash(names);
    std::uint64_t state = seed;
    // A Fisher-Yates pass: j falls in [i, n), so positions already filled are never touched again.
    // With nine names and a first state that leaves 5 modulo 9, element 5 moves to the front.
    for (std::size_t i = 0; i < n; ++i) {
        state = next_shuffle_state(state, hash);
        const std::size_t j = i + static_cast<std::size_t>(state % (n - i));
        std::swap(order[i], order[j]);
    }
    return order;
}

void shuffle_cases(std::uint64_t seed, std::vector<TestEntry>& entries) {
    if (entries.empty()) {
        return;
    }
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const TestEntry& entry : entries) {
        names.push_back(entry.name);
    }
    // Gathering by the permuted indices reads each entry once and writes the result in sequence,
    // which large lists reward over swapping the entries themselves.
    const std::vector<std::size_t> order = shuffle_order(seed, names);
    std::vector<TestEntry> shuffled;
    shuffled.reserve(entries.size());
    for (std::size_t index : order) {
        // The views in names point into these entries, so moving starts only after shuffle_order
        // has finished with them. Each index occurs once, so no entry is moved from twice.
        shuffled.push_back(std::move(entries[index]));
    }
    entries = std::move(shuffled);
}

std::uint64_t siphash(std::string_view message, int compression_rounds, int finalization_rounds, std::uint64_t k0,
                      std::uint64_t k1) {
    SipState state{k0 ^ 0x736f6d6570736575, k1 ^ 0x646f72616e646f6d, k0 ^ 0x6c7967656e657261, k1 ^ 0x7465646279746573};
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    const std::size_t whole_words = message.size() / 8;
    for (std::size_t word = 0; word < whole_words; ++word) {
        state.absorb(read_le64(bytes + 8 * word), compression_rounds);
    }
    // The last word holds the remaining bytes and, in its top byte, the length modulo 256.
    std::uint64_t last = static_cast<std::uint64_t>(message.size() & 0xff) << 56;
    // For 15 bytes, bytes 8 to 14 fill the low seven bytes. For 8 bytes the loop does nothing, yet
    // the word holding the length is still absorbed.
    for (std::size_t i = 8 * whole_words; i < message.size(); ++i) {
        last |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i - 8 * whole_words));
    }
    state.absorb(last, compression_rounds);
    state.v2 ^= 0xff;
    for (int i = 0; i < finalization_rounds; ++i) {
        state.round();
    }
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

std::uint64_t siphash13(std::string_view message, std::uint64_t k0, std::uint64_t k1) {
    return siphash(message, 1, 3, k0, k1);
}

}  // namespace golden
