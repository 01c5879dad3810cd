// The parts of run_process that are the same on every platform.
#include "platform/process.h"

#include <algorithm>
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

// The inherited environment with the command's variables set on top: a variable that already
// exists keeps its place and takes the new value, a new one is added at the end.
Result<std::vector<NativeString>> child_environment(const ProcessCommand& command) {
    std::vector<NativeString> entries = inherited_environment();
    for (const auto& [name, value] : command.environment) {
        if (name.empty() || name.find('=') != std::string::npos || has_nul(name) || has_nul(value)) {
            return IoError::with_text(ErrorKind::InvalidInput, "invalid environment variable name or value");
        }
        const NativeString native_name = native_text(name);
        NativeString assignment = native_name + NativeString(1, '=') + native_text(value);
        bool replaced = false;
        for (NativeString& entry : entries) {
            if (sets_variable(entry, native_name)) {
                entry = replaced ? NativeString() : assignment;
                replaced = true;
            }
        }
        if (!replaced) {
            entries.push_back(std::move(assignment));
        }
        std::erase(entries, NativeString());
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
