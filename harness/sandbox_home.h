// The throw-away home each case runs the tool in, and the environment that points the tool at it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/suite_settings.h"
#include "platform/temp_dir.h"
#include "runner/source_position.h"

namespace golden {

// Whether a path under a sandbox home exists, with the path itself: a check made of it can be
// repeated by the script of a kept home (kept_homes.h).
struct PathPresence {
    std::filesystem::path path;
    bool present = false;

    explicit operator bool() const { return present; }
};

// A path under a sandbox home, shaped for checks that read naturally: home.path().join(...).exists().
class SandboxPath {
public:
    explicit SandboxPath(std::filesystem::path path) : path_(std::move(path)) {}

    SandboxPath join(std::string_view relative) const;

    // Follows links, so a dangling link counts as absent; a directory counts as present.
    PathPresence exists() const;

    const std::filesystem::path& native() const { return path_; }

private:
    std::filesystem::path path_;
};

// The home's .claude/settings.json. The tool text is escaped so that the file stays valid JSON
// whatever the path holds; an ordinary path passes unchanged.
std::string settings_json(std::string_view tool_text);

// A fresh temporary home holding only .claude/settings.json, removed with its contents when the
// case ends, however it ends, unless GOLDEN_KEEP_HOMES keeps it (case_record.h). First the
// processes that the case's runs left running there are killed and named (GOLDEN_LEAKS,
// left_processes.h); a home still there after its removal is named too.
class SandboxHome {
public:
    // A home that cannot be made ends the case, reported at the case's call; unless GOLDEN_DIFF is
    // off, a hint before the report names the folder, the variable that chose it, and the reason. A
    // GOLDEN_KEEP_HOMES or GOLDEN_LEAKS value it does not take ends the case there too.
    static SandboxHome create(const SourcePosition& at = SourcePosition::here());

    SandboxHome(SandboxHome&&) noexcept = default;
    ~SandboxHome();
    SandboxHome(const SandboxHome&) = delete;
    SandboxHome& operator=(const SandboxHome&) = delete;

    SandboxPath path() const { return SandboxPath(dir_.path()); }

private:
    SandboxHome(platform::TempDir dir, KeepHomes keep, LeftProcesses leaks, const SourcePosition& at)
        : dir_(std::move(dir)), keep_(keep), leaks_(leaks), made_at_(at) {}

    platform::TempDir dir_;
    KeepHomes keep_;
    LeftProcesses leaks_;
    SourcePosition made_at_;
};

using ToolEnvironment = std::vector<std::pair<std::string, std::string>>;

// HOME, USERPROFILE and TUK_HOME in the home; VELL and LIVE naming `tool`; then the profile
// variables of the suite's settings (suite_settings.h), each pointing into the home.
ToolEnvironment sandbox_environment(const SandboxHome& home, const std::filesystem::path& tool);

}  // namespace golden
