/*
 * Turns the failed checks of a run into files on disk: rewritten golden files in update mode, or
 * copies of the actual values in a separate folder. Both paths first ask golden_fix what each
 * failure would write, and one failure without an answer keeps the whole run from writing
 * anything. Files are written by creating the parent folders and then replacing the file
 * atomically. Failures to write are reported as printed lines and a false result or a missing
 * name, not passed on as errors.
 */
#include "harness/update_mode.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <system_error>
#include <utility>

#include "harness/failure_hint.h"
#include "harness/project_paths.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/standard_streams.h"
#include "platform/utf8.h"
#include "runner/capture.h"

namespace golden {

namespace {

// A rewritten golden file must never go unseen: the line goes into the case's output like any
// other, and, when that output is captured (and so shown only for a failure or with
// --show-output), straight to the process's standard error as well.
void say_updated(std::string_view line) {
    print_to_standard_error(line);
    // Without a capture target the line above has already been shown, and a second write would
    // repeat it.
    if (current_capture_target() != nullptr) {
        auto lock = lock_standard_streams();
        // The golden file is already replaced by now, so a failure to show the line changes
        // nothing about the result.
        static_cast<void>(platform::write_standard_error(line));
    }
}

// A tool project without golden files yet gets its golden folder on the first update.
platform::Status create_parent_directories(const std::filesystem::path& path) {
    std::error_code error;
    // The return value is false when the folders already exist, so only the error code tells a
    // failure.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return platform::IoError::from_os(error.value());
    }
    return {};
}

// Without a line feed, find gives npos and the whole text is returned.
std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

// Saved names are returned and later compared in this form, so both sides of that comparison have
// to come from here.
std::string file_name_text(const std::filesystem::path& path) {
    const std::u8string name = path.filename().u8string();
    return {name.begin(), name.end()};
}

}  // namespace

bool save_actual_value(const ActualValueFolder& folder, const std::filesystem::path& golden_path,
                       std::string_view bytes) {
    // Built from the lossy decoding, so there is a name to print even when the folder's bytes
    // convert to no path.
    const std::string shown = platform::decode_utf8_lossy(folder.path) + "/" + file_name_text(golden_path);
    const std::optional<std::filesystem::path> folder_path = platform::path_from_bytes(folder.path);
    // Starts as a failure, which stands if the folder gives no path; otherwise the steps below
    // replace it.
    platform::Status saved = platform::IoError::with_text(platform::ErrorKind::InvalidInput, "it names no path");
    if (folder_path) {
        // Only the file name is kept: a golden file tests/golden/vell/setup.exitcode is saved as
        // {folder}/setup.exitcode.
        const std::filesystem::path file = *folder_path / golden_path.filename();
        saved = create_parent_directories(file);
        if (saved) {
            saved = platform::write_file_atomic(file, bytes);
        }
    }
    if (!saved) {
        print_to_standard_error("could not save the actual value as " + shown + " (the folder " + folder.variable +
                                " names): " + saved.error().message() + "\n");
        return false;
    }
    return true;
}

void remove_stale_actual_values(const ActualValueFolder& folder, const std::vector<std::filesystem::path>& golden_paths,
                                const std::vector<std::string>& saved) {
    const std::optional<std::filesystem::path> folder_path = platform::path_from_bytes(folder.path);
    // save_actual_value can write nothing to such a folder either, and it is the one that reports
    // the problem.
    if (!folder_path) {
        return;
    }
    for (const std::filesystem::path& golden_path : golden_paths) {
        // An empty `saved` skips nothing, so the values of all the given golden files are removed.
        if (std::find(saved.begin(), saved.end(), file_name_text(golden_path)) != saved.end()) {
            continue;
        }
        const std::filesystem::path stale = *folder_path / golden_path.filename();
        // With an error code neither call throws. A missing file has a type other than regular and
        // is passed over, and a failed removal stays silent.
        std::error_code error;
        // Not followed: a link of that name is no value this suite saved.
        if (std::filesystem::symlink_status(stale, error).type() == std::filesystem::file_type::regular) {
            std::filesystem::remove(stale, error);
        }
    }
}

bool update_golden_file(const GoldenUpdate& update, const std::filesystem::path& path, std::string_view display_path,
                        std::string_view bytes) {
    const std::string shown(display_path);
    // Only `on` gets past the switch: `off` returns without a word, `refused` gives its reason,
    // and neither touches the disk.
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
    // The write is tried only once the folders exist, so the message below carries the first
    // error.
    if (written) {
        written = platform::write_file_atomic(path, bytes);
    }
    if (!written) {
        print_to_standard_error("could not update " + shown + ": " + written.error().message() + "\n");
        return false;
    }
    say_updated("updated " + shown + "\n");
    return true;
}

bool accept_in_update_mode(const GoldenUpdate& update, const std::vector<FailedCheck>& failures) {
    // Keeps one entry per failure in the same order, empty where no golden file could record it;
    // the indexes below depend on that.
    std::vector<std::optional<GoldenFix>> fixes;
    for (const FailedCheck& failed : failures) {
        fixes.push_back(golden_fix(failed));
    }
    const auto blocker = std::find(fixes.begin(), fixes.end(), std::nullopt);
    if (blocker == fixes.end()) {
        // Stays true for an empty list of failures.
        bool all_written = true;
        for (const std::optional<GoldenFix>& fix : fixes) {
            // The call stands left of && so that each file is tried even after an earlier one
            // failed; the other way round, the first failure would skip the rest. In refused mode
            // this same call prints the refusal for each file and the result is false.
            all_written = update_golden_file(update, fix->path, display_text(fix->path), *fix->bytes) && all_written;
        }
        return all_written;
    }
    // The position in `fixes` is also the position in `failures`. Only the first blocking failure
    // is quoted, by its first line, to keep each message on one line.
    const std::string blocking = first_line(mismatch_text(failures[blocker - fixes.begin()]));
    for (std::size_t index = 0; index < failures.size(); ++index) {
        const std::optional<GoldenFix>& fix = fixes[index];
        // A failure's own reason comes first, then the refusal, then the blocking check, so each
        // failure gets at most one message.
        if (const std::optional<std::string> not_updating = not_updating_text(failures[index])) {
            print_to_standard_error(*not_updating);
        } else if (fix && update.mode == UpdateMode::refused) {
            // Called for its message only: in refused mode it writes nothing.
            update_golden_file(update, fix->path, display_text(fix->path), *fix->bytes);
        } else if (fix) {
            print_to_standard_error("not updating " + display_text(fix->path) +
                                    ": another check of this run fails, which no golden file records: " + blocking +
                                    "\n");
        }
    }
    return false;
}

std::vector<std::string> save_actual_values(const ActualValueFolder& folder, const std::vector<FailedCheck>& failures) {
    // All fixes are gathered before the first write, so a failure without one leaves the folder as
    // it was.
    std::vector<GoldenFix> fixes;
    for (const FailedCheck& failed : failures) {
        std::optional<GoldenFix> fix = golden_fix(failed);
        if (!fix) {
            return {};
        }
        fixes.push_back(std::move(*fix));
    }
    std::vector<std::string> saved;
    for (const GoldenFix& fix : fixes) {
        // A value that could not be saved is left out while the others still go through. Given
        // this list, remove_stale_actual_values then clears an older file of that name.
        if (save_actual_value(folder, fix.path, *fix.bytes)) {
            saved.push_back(file_name_text(fix.path));
        }
    }
    return saved;
}

}  // namespace golden
