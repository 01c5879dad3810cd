#include "platform/live_resources.h"
#include "platform/live_resources.internal.h"
#include "platform/windows_api.windows.h"

namespace golden::platform {

// Every process in the job ends with exit code -1, as a killed child reads on POSIX.
void end_live_tool(LiveTool tool) { ::TerminateJobObject(reinterpret_cast<HANDLE>(tool.id), static_cast<UINT>(-1)); }

std::int64_t current_process_id() { return ::GetCurrentProcessId(); }

// Windows passes no signals on; a console event reaches every process attached to the console.
void signal_live_tool_group(LiveTool, int) {}

}  // namespace golden::platform
