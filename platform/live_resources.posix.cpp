#include <sys/types.h>
#include <unistd.h>
#include <csignal>

#include "platform/live_resources.h"
#include "platform/live_resources.internal.h"

namespace golden::platform {

// The group too, when the tool leads one: that reaches what the tool started.
void end_live_tool(LiveTool tool) {
    const auto process = static_cast<pid_t>(tool.id);
    if (tool.own_group) {
        ::kill(-process, SIGKILL);
    }
    ::kill(process, SIGKILL);
}

std::int64_t current_process_id() { return ::getpid(); }

void signal_live_tool_group(LiveTool tool, int signal) { ::kill(-static_cast<pid_t>(tool.id), signal); }

}  // namespace golden::platform
