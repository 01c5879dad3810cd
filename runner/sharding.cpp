#include "runner/sharding.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/files.h"
#include "platform/touch.h"
#include "platform/utf8.h"
#include "runner/decimal.h"
#include "runner/failure_report.h"

namespace golden {

namespace {

// Bytes that are not text show as U+FFFD.
std::string variable_is(std::string_view name, std::string_view value) {
    return std::string(name) + " is `" + platform::decode_utf8_lossy(value) + "`";
}

std::optional<std::size_t> size_from(std::string_view text) {
    const auto parsed = parse_decimal(text, SIZE_MAX);
    if (const auto* value = std::get_if<std::uint64_t>(&parsed)) {
        return static_cast<std::size_t>(*value);
    }
    return std::nullopt;
}

}  // namespace

std::optional<TestShard> read_test_shard(const platform::EnvLookup& env) {
    const std::optional<std::string> total_text = env(kTotalShardsVariable);
    const std::optional<std::string> index_text = env(kShardIndexVariable);
    if (!total_text && !index_text) {
        return std::nullopt;
    }
    if (!index_text) {
        fatal_stop(variable_is(kTotalShardsVariable, *total_text) + " but " + kShardIndexVariable +
                   " is not set; set both or neither.");
    }
    if (!total_text) {
        fatal_stop(variable_is(kShardIndexVariable, *index_text) + " but " + kTotalShardsVariable +
                   " is not set; set both or neither.");
    }
    const std::optional<std::size_t> total = size_from(*total_text);
    if (!total || *total == 0) {
        fatal_stop(variable_is(kTotalShardsVariable, *total_text) + ", should be a positive integer.");
    }
    const std::optional<std::size_t> index = size_from(*index_text);
    if (!index || *index >= *total) {
        fatal_stop(variable_is(kShardIndexVariable, *index_text) + ", should be an integer from 0 to " +
                   std::to_string(*total - 1) + ", as " + variable_is(kTotalShardsVariable, *total_text) + ".");
    }
    return TestShard{*total, *index};
}

std::vector<TestEntry> keep_shard(std::vector<TestEntry> entries, const TestShard& shard) {
    std::vector<TestEntry> kept;
    kept.reserve(entries.size() / shard.total + 1);
    // Stepping by `total` could wrap around for a huge total; testing each position cannot.
    for (std::size_t position = 0; position < entries.size(); ++position) {
        if (position % shard.total == shard.index) {
            kept.push_back(std::move(entries[position]));
        }
    }
    return kept;
}

namespace {

// The file a variable of the protocol names, touched: its path when the variable is set, or the
// message of the error line that ends the process when it cannot be created or touched.
struct TouchedFile {
    std::optional<std::filesystem::path> path;
    std::optional<std::string> refusal;
    bool made = false;
};

TouchedFile touch_named_file(const platform::EnvLookup& env, const char* variable) {
    const std::optional<std::string> path = env(variable);
    if (!path) {
        return {};
    }
    const std::string shown = std::string(variable) + " `" + platform::decode_utf8_lossy(*path) + "`";
    std::optional<std::filesystem::path> file = platform::path_from_bytes(*path);
    if (!file) {
        return {std::nullopt, "cannot create or touch " + shown + ": it names no path on this system"};
    }
    const platform::Result<platform::Touched> touched = platform::touch_file(*file);
    if (!touched) {
        return {std::nullopt, "cannot create or touch " + shown + ": " + touched.error().message()};
    }
    return {std::move(file), std::nullopt, touched.value() == platform::Touched::created};
}

}  // namespace

std::optional<std::string> announce_sharding_support(const platform::EnvLookup& env) {
    return touch_named_file(env, kShardStatusFileVariable).refusal;
}

std::optional<std::string> PrematureExitFile::create(const platform::EnvLookup& env) {
    TouchedFile touched = touch_named_file(env, kPrematureExitFileVariable);
    if (touched.made) {
        made_ = std::move(touched.path);
    }
    return touched.refusal;
}

void PrematureExitFile::remove() {
    if (!made_) {
        return;
    }
    std::error_code error;
    if (std::filesystem::symlink_status(*made_, error).type() == std::filesystem::file_type::regular) {
        std::filesystem::remove(*made_, error);
    }
}

void apply_test_bridge_filter(RunOptions& options, const platform::EnvLookup& env) {
    if (!options.filters.empty()) {
        return;
    }
    // An empty value would select nothing under --exact and everything otherwise: neither is what
    // a runner that sets the variable without a filter means, so it counts as unset.
    std::optional<std::string> filter = env(kTestBridgeFilterVariable);
    if (!filter || filter->empty()) {
        return;
    }
    // Refused as a filter on the command line would be: no case name could match it.
    if (!platform::is_valid_utf8(*filter)) {
        fatal_stop(std::string(kTestBridgeFilterVariable) + " is not valid Unicode text");
    }
    options.filters.push_back(std::move(*filter));
}

}  // namespace golden
