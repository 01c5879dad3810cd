#include "harness/sandbox_home.h"

#include <system_error>

#include "harness/case_record.h"
#include "harness/expected_success.h"
#include "harness/project_paths.h"
#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/json_string.h"
#include "platform/live_resources.h"
#include "platform/utf8.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

platform::Status directory_status(const std::error_code& error) {
    if (error) {
        return platform::IoError::from_os(error.value());
    }
    return {};
}

// Before the report of a home that could not be made.
void hint_home_not_made(const platform::IoError& error) {
    const CaseRecord& record = CaseRecord::running();
    const TempFolder& folder = record.settings().temp_folder;
    record.hint_before_failure("could not make a sandbox home in " + folder.path + ", the temporary folder " +
                               folder.chosen_by + ": " + error.message() + ".\nSet " + folder.variable +
                               " to a folder that exists and has room.\n");
}

template <typename T>
T made(platform::Result<T> result, const SourcePosition& at) {
    if (!result) {
        hint_home_not_made(result.error());
    }
    return succeeded(std::move(result), at);
}

void made(const platform::Status& status, const SourcePosition& at) {
    if (!status) {
        hint_home_not_made(status.error());
    }
    succeeded(status, at);
}

}  // namespace

SandboxPath SandboxPath::join(std::string_view relative) const {
    return SandboxPath(path_ / platform::path_from_utf8(relative));
}

PathPresence SandboxPath::exists() const {
    std::error_code error;
    return {path_, fs::exists(path_, error)};
}

std::string settings_json(std::string_view tool_text) {
    const std::string tool = platform::json_escape(tool_text);
    return R"({"env":{"VELL":")" + tool + R"(","LIVE":")" + tool + R"( live"},"hooks":{}})";
}

SandboxHome SandboxHome::create(const SourcePosition& at) {
    // JSON is text: a path that is not valid UTF-8 appears in its display form. Read first, so that
    // a refused project root ends the case before anything is made.
    const SuiteSettings& settings = CaseRecord::running().settings();
    const std::string tool_text = platform::decode_utf8_lossy(path_text(settings.default_tool(at)));
    const KeepHomes keep = settings.keep_homes.or_end_case(at);
    const LeftProcesses leaks = settings.leaks.or_end_case(at);
    platform::TempDir dir = made(platform::TempDir::create(), at);
    const fs::path claude_dir = dir.path() / ".claude";
    // Made through the register, and one level at a time: a run that ends meanwhile removes the
    // home only once this is done, and nothing here can bring back a home already removed.
    platform::Status settings_made;
    platform::live_resources().create_inside([&] {
        std::error_code error;
        fs::create_directory(claude_dir, error);
        settings_made = directory_status(error);
        if (settings_made) {
            platform::Result<platform::OutputFile> file =
                platform::OutputFile::create_new(claude_dir / "settings.json");
            settings_made = file ? file.value().write(settings_json(tool_text)) : platform::Status(file.error());
        }
    });
    made(settings_made, at);
    return SandboxHome(std::move(dir), keep, leaks, at);
}

SandboxHome::~SandboxHome() {
    // A moved-from home has no folder.
    if (dir_.path().empty()) {
        return;
    }
    CaseRecord& record = CaseRecord::running();
    record.end_processes_left_in(dir_.path(), leaks_, made_at_);
    // Held to the case's end, when its outcome is known.
    if (keep_ != KeepHomes::none) {
        record.hold_home(std::move(dir_), keep_);
        return;
    }
    record.remove_home(std::move(dir_));
}

ToolEnvironment sandbox_environment(const SandboxHome& home, const fs::path& tool) {
    const fs::path home_dir = home.path().native();
    const std::string tool_text = path_text(tool);
    ToolEnvironment environment = {
        {"HOME", utf8_bytes(home_dir)},
        {"USERPROFILE", utf8_bytes(home_dir)},
        {"TUK_HOME", utf8_bytes(home_dir / ".tuk")},
        {"VELL", tool_text},
        {"LIVE", tool_text + " live"},
    };
    for (const ProfileVariable& variable : CaseRecord::running().settings().profile_variables) {
        environment.emplace_back(variable.name, variable.in_home(home_dir));
    }
    return environment;
}

}  // namespace golden
