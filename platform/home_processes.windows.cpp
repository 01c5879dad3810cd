#include "platform/home_processes.h"

namespace golden::platform {

// Windows keeps no census of processes by their environment or working directory that another
// process may read without reaching into its memory. A tool's job object (process.windows.cpp)
// holds everything the tool starts and kills it all when the run is cut short or the suite dies;
// a run that ends in time lets its job go, and what the tool left running is not looked for here.
std::vector<FoundProcess> kill_processes_in(const std::filesystem::path& /*folder*/) { return {}; }

}  // namespace golden::platform
