// What live_resources.cpp asks of each platform's live_resources file; no other file of the project
// needs it.
#pragma once

#include "platform/live_resources.h"

namespace golden::platform {

// Implemented once per platform: ends a registered tool with everything of it that can be reached,
// and passes a signal on to a tool's own process group.
void end_live_tool(LiveTool tool);
void signal_live_tool_group(LiveTool tool, int signal);

}  // namespace golden::platform
