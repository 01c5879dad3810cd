// What process.cpp asks of each platform's process file (process.posix.cpp, process.windows.cpp);
// no other file of the project needs it. The portable file checks the command, builds the child's
// environment and keeps the register of live resources; the platform's file starts the child,
// collects its output within the time limit and reaps it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crash.h"
#include "platform/deadline.h"
#include "platform/live_resources.h"
#include "platform/process.h"
#include "platform/result.h"

namespace golden::platform {

// Text as the OS's process calls take it: bytes on POSIX, UTF-16 on Windows.
using NativeString = std::filesystem::path::string_type;

// Implemented once per platform.
NativeString native_text(std::string_view utf8);
// This process's environment, one "NAME=value" entry each, in the order the OS keeps it.
std::vector<NativeString> inherited_environment();
// Whether `entry` ("NAME=value") sets the variable `name`; names ignore case on Windows.
bool sets_variable(const NativeString& entry, const NativeString& name);

// A started child with the parent's ends of its output pipes; each platform's process file
// defines it.
struct Child;
struct ChildDeleter {
    void operator()(Child* child) const;
};
using OwnedChild = std::unique_ptr<Child, ChildDeleter>;

// Starts the command's program with `environment` as its whole environment, standard input a pipe
// already closed, and pipes for its standard output and error. It starts through the register of
// live resources and is registered as a live tool, started so that it can be killed with everything
// it starts.
Result<OwnedChild> start_child(const ProcessCommand& command, std::vector<NativeString> environment);
LiveTool live_tool(const Child& child);

struct CollectedOutput {
    std::string standard_output;
    std::string standard_error;
    bool in_time = true;
    bool over_limit = false;
};

// Drains both output pipes to end of file. With a deadline the child must also have ended by then
// (it is not reaped); once the deadline passes first, the child and all it started are killed,
// what is left in the pipes is collected, and in_time is false. On an error the child is killed;
// it must still be waited for and reaped. With an output limit, once the two streams together
// reach it the child and all it started are killed, the rest is dropped and over_limit is true.
Result<CollectedOutput> collect_output(Child& child, std::optional<Deadline> deadline,
                                       std::optional<std::size_t> output_limit);

// How a child ended: its exit code, or -1 and whether a signal ended it; and the crash, if it was one.
struct ChildEnd {
    int exit_code = 0;
    bool signalled = false;
    std::optional<Crash> crash = std::nullopt;
};

// Waits until the child has ended without reaping it: until it is reaped, its id cannot name
// another process.
Status wait_for_end(Child& child);
Result<ChildEnd> reap(Child& child);

}  // namespace golden::platform
