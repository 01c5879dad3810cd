#include <sys/types.h>
#include <unistd.h>
#include <csignal>

#include "platform/live_resources.h"
#include "platform/live_resources.internal.h"

namespace golden::platform {

// The group the tool leads reaches what the tool started; the tool itself too, should it have
// moved to another group.
void end_live_tool(LiveTool tool) {
    const auto process = static_cast<pid_t>(tool.id);
    ::kill(-process, SIGKILL);
    ::kill(process, SIGKILL);
}

std::int64_t current_process_id() { return ::getpid(); }

void signal_live_tool_group(LiveTool tool, int signal) { ::kill(-static_cast<pid_t>(tool.id), signal); }

}  // namespace golden::platform
