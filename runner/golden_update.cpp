/*
 * Decides from environment variables whether golden files may be rewritten, and does the
 * rewriting. golden_update_from settles on a mode, with a reason when it refuses, and
 * update_golden_file obeys that mode and tells the outcome on standard error.
 */
#include "runner/golden_update.h"

#include <optional>

#include "platform/debug_text.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "runner/capture.h"

namespace golden {

namespace {

// The match is exact: "FALSE" or " 0" does not count as off.
bool is_off_value(std::string_view value) { return value.empty() || value == "0" || value == "false"; }

}  // namespace

// The off test comes first, so a CI run that does not ask for updates is never refused.
GoldenUpdate golden_update_from(const platform::EnvLookup& environment) {
    const std::optional<std::string> value = environment("GOLDEN_UPDATE");
    if (!value || is_off_value(*value)) {
        return {};
    }
    // Anything but the two accepted spellings is refused, not guessed at: "yes" updates nothing.
    if (*value != "1" && *value != "true") {
        return {UpdateMode::refused, "GOLDEN_UPDATE is " + platform::debug_quoted(platform::decode_utf8_lossy(*value)) +
                                         "; set it to 1 to update golden files or to 0 to check them"};
    }
    if (const std::optional<std::string> ci = environment("CI"); ci && !is_off_value(*ci)) {
        return {UpdateMode::refused, "GOLDEN_UPDATE is set, but CI is " +
                                         platform::debug_quoted(platform::decode_utf8_lossy(*ci)) +
                                         ": CI never rewrites golden files"};
    }
    return {UpdateMode::on, {}};
}

// Unset means on here, unlike GOLDEN_UPDATE. An empty value turns it off.
bool golden_diff_from(const platform::EnvLookup& environment) {
    const std::optional<std::string> value = environment("GOLDEN_DIFF");
    return !value || !is_off_value(*value);
}

// Returns true only when the file was written; a refusal and a failed write both print their
// reason and give false.
bool update_golden_file(const GoldenUpdate& update, const std::filesystem::path& path, std::string_view display_path,
                        std::string_view bytes) {
    const std::string shown(display_path);
    switch (update.mode) {
        case UpdateMode::off:
            return false;
        case UpdateMode::refused:
            print_to_standard_error("not updating " + shown + ": " + update.refusal + "\n");
            return false;
        case UpdateMode::on:
            break;
    }
    if (const platform::Status written = platform::write_file_atomic(path, bytes); !written) {
        print_to_standard_error("could not update " + shown + ": " + written.error().message() + "\n");
        return false;
    }
    print_to_standard_error("updated " + shown + "\n");
    return true;
}

}  // namespace golden
