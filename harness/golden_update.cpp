/*
 * Turns environment variables into decisions about golden files and carries those decisions out on
 * disk. The readers ask the EnvLookup they are given, not the process environment, and their
 * results are what the two writers take as their first argument. Both writers make the parent
 * folder first, then replace the file atomically, and report a failure as one printed line.
 * Nothing is remembered between calls.
 */
#include "harness/golden_update.h"

#include <optional>
#include <system_error>

#include "platform/debug_text.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/standard_streams.h"
#include "platform/utf8.h"
#include "runner/capture.h"

namespace golden {

namespace {

constexpr std::string_view kActualDirVariable = "GOLDEN_ACTUAL_DIR";
constexpr std::string_view kBazelOutputsVariable = "TEST_UNDECLARED_OUTPUTS_DIR";
constexpr std::string_view kBazelActualSubfolder = "golden_actual";

// The match is exact, so "False" or "no" counts as set: CI=False still refuses an update.
bool is_off_value(std::string_view value) { return value.empty() || value == "0" || value == "false"; }

// A rewritten golden file must never go unseen: the line goes into the case's output like any
// other, and, when that output is captured (and so shown only for a failure or with
// --show-output), straight to the process's standard error as well.
void say_updated(std::string_view line) {
    print_to_standard_error(line);
    // Without a capture target the print above already reaches standard error, and a second write
    // would say the line twice.
    if (current_capture_target() != nullptr) {
        auto lock = lock_standard_streams();
        // The file is already rewritten by now, so failing to say so here does not change the
        // outcome.
        static_cast<void>(platform::write_standard_error(line));
    }
}

// A tool project without golden files yet gets its golden folder on the first update.
platform::Status create_parent_directories(const std::filesystem::path& path) {
    std::error_code error;
    // The return value is no use as a test: it is false when the folder already exists. Only the
    // error code tells a failure.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return platform::IoError::from_os(error.value());
    }
    return {};
}

}  // namespace

GoldenUpdate golden_update_from(const platform::EnvLookup& environment) {
    const std::optional<std::string> value = environment("GOLDEN_UPDATE");
    // Decided before CI is looked at, so GOLDEN_UPDATE=0 with CI=true is off, not refused, and
    // prints no refusal.
    if (!value || is_off_value(*value)) {
        return {};
    }
    // Also comes before CI: with GOLDEN_UPDATE=yes and CI=true, the message is about the value
    // "yes".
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

bool golden_diff_from(const platform::EnvLookup& environment) {
    const std::optional<std::string> value = environment("GOLDEN_DIFF");
    // Unset and empty differ here: unset gives true, while an empty value gives false.
    return !value || !is_off_value(*value);
}

std::optional<ActualValueFolder> actual_value_folder_from(const platform::EnvLookup& environment) {
    // An empty value counts as unset and falls through to Bazel's variable.
    if (std::optional<std::string> value = environment(kActualDirVariable); value && !value->empty()) {
        return ActualValueFolder{std::move(*value), std::string(kActualDirVariable)};
    }
    if (std::optional<std::string> value = environment(kBazelOutputsVariable); value && !value->empty()) {
        // A value of /out gives the path /out/golden_actual, but `variable` keeps the name of the
        // variable that was set, for the failure message.
        return ActualValueFolder{*value + "/" + std::string(kBazelActualSubfolder), std::string(kBazelOutputsVariable)};
    }
    return std::nullopt;
}

void save_actual_value(const ActualValueFolder& folder, const std::filesystem::path& golden_path,
                       std::string_view bytes) {
    const std::u8string name = golden_path.filename().u8string();
    const std::string shown = platform::decode_utf8_lossy(folder.path) + "/" + std::string(name.begin(), name.end());
    const std::optional<std::filesystem::path> folder_path = platform::path_from_bytes(folder.path);
    // Stands only when the folder's bytes make no path; otherwise the results of the steps below
    // replace it.
    platform::Status saved = platform::IoError::with_text(platform::ErrorKind::InvalidInput, "it names no path");
    if (folder_path) {
        // Only the last part of the golden path is kept: /g/vell/a.stdout is saved as a.stdout
        // directly in the folder.
        const std::filesystem::path file = *folder_path / golden_path.filename();
        saved = create_parent_directories(file);
        if (saved) {
            saved = platform::write_file_atomic(file, bytes);
        }
    }
    if (!saved) {
        print_to_standard_error("could not save the actual value as " + shown + " (the folder " + folder.variable +
                                " names): " + saved.error().message() + "\n");
    }
}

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
    platform::Status written = create_parent_directories(path);
    if (written) {
        written = platform::write_file_atomic(path, bytes);
    }
    // Holds the first failure, since the write is skipped when the folder could not be made.
    if (!written) {
        print_to_standard_error("could not update " + shown + ": " + written.error().message() + "\n");
        return false;
    }
    say_updated("updated " + shown + "\n");
    return true;
}

}  // namespace golden
