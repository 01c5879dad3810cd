// The parts of run_process that are the same on every platform.
#include "platform/process.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/deadline.h"
#include "platform/live_resources.h"
#include "platform/process.internal.h"

namespace golden::platform {

namespace {

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The OS takes the program and its arguments as NUL-terminated texts.
Status check_no_nul(const ProcessCommand& command) {
    if (has_nul(command.program) || std::ranges::any_of(command.arguments, has_nul)) {
        return IoError::with_text(ErrorKind::InvalidInput, "nul byte found in provided data");
    }
    return {};
}

// A variable of the command, as the OS takes it.
struct Setting {
    NativeString name;
    NativeString assignment;  // "NAME=value"
};

// The command's variables, checked; a name set twice keeps the place of its first setting and the
// value (and, where names ignore case, the spelling) of its last.
Result<std::vector<Setting>> command_settings(const ProcessCommand& command) {
    std::vector<Setting> settings;
    for (const auto& [name, value] : command.environment) {
        if (name.empty() || name.find('=') != std::string::npos || has_nul(name) || has_nul(value)) {
            return IoError::with_text(ErrorKind::InvalidInput, "invalid environment variable name or value");
        }
        Setting setting{native_text(name), {}};
        setting.assignment = setting.name + NativeString(1, '=') + native_text(value);
        const auto same = std::ranges::find_if(
            settings, [&](const Setting& earlier) { return sets_variable(earlier.assignment, setting.name); });
        if (same != settings.end()) {
            *same = std::move(setting);
        } else {
            settings.push_back(std::move(setting));
        }
    }
    return settings;
}

// The inherited environment with the command's variables set on top, in one pass: a variable that
// already exists keeps its (first) place and takes the new value, a new one is added at the end.
Result<std::vector<NativeString>> child_environment(const ProcessCommand& command) {
    Result<std::vector<Setting>> settings = command_settings(command);
    if (!settings) {
        return settings.error();
    }
    std::vector<NativeString> inherited = inherited_environment();
    std::vector<NativeString> entries;
    entries.reserve(inherited.size() + settings->size());
    std::vector<bool> placed(settings->size(), false);
    for (NativeString& entry : inherited) {
        const auto setting = std::ranges::find_if(
            *settings, [&](const Setting& candidate) { return sets_variable(entry, candidate.name); });
        if (setting == settings->end()) {
            entries.push_back(std::move(entry));
            continue;
        }
        const auto index = static_cast<std::size_t>(setting - settings->begin());
        if (!placed[index]) {
            entries.push_back(std::move(setting->assignment));
            placed[index] = true;
        }
    }
    for (std::size_t index = 0; index < settings->size(); ++index) {
        if (!placed[index]) {
            entries.push_back(std::move((*settings)[index].assignment));
        }
    }
    return entries;
}

// Waits for the child to end, takes it off the register of live resources, and only then reaps it,
// so that the register's clean-up never signals a stranger.
Result<ChildEnd> end_of(Child& child) {
    Status ended = wait_for_end(child);
    const bool run_goes_on = live_resources().remove_tool(live_tool(child));
    if (!ended) {
        return ended.error();
    }
    Result<ChildEnd> end = reap(child);
    if (!end) {
        return end.error();
    }
    // The clean-up has begun and most likely killed the tool: its case must not report that.
    if (!run_goes_on) {
        LiveResourceRegister::hold_until_process_ends();
    }
    return end;
}

}  // namespace

Result<ProcessOutput> run_process(const ProcessCommand& command) {
    if (Status valid = check_no_nul(command); !valid) {
        return valid.error();
    }
    Result<std::vector<NativeString>> environment = child_environment(command);
    if (!environment) {
        return environment.error();
    }
    Result<OwnedChild> child = start_child(command, std::move(environment).value());
    if (!child) {
        return child.error();
    }
    std::optional<Deadline> deadline;
    if (command.time_limit) {
        deadline = deadline_after(*command.time_limit);
    }
    Result<CollectedOutput> collected = collect_output(*child.value(), deadline, command.output_limit);
    Result<ChildEnd> end = end_of(*child.value());
    if (!collected) {
        return collected.error();
    }
    if (!end) {
        return end.error();
    }
    CollectedOutput& output = collected.value();
    // A killed run has no exit code of its own, even when it exited just before the kill.
    const bool killed = !output.in_time || output.over_limit;
    return ProcessOutput{killed ? -1 : end->exit_code,
                         std::move(output.standard_output),
                         std::move(output.standard_error),
                         !output.in_time,
                         end->signalled,
                         output.over_limit,
                         killed ? std::nullopt : end->crash};
}

}  // namespace golden::platform
