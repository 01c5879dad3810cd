// What process.posix.cpp asks of the system's own process file (process.linux.cpp): the calls a
// POSIX system offers each in its own way. No other file of the project needs it.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <cstddef>

namespace golden::platform {

// Makes a pipe whose ends both close on exec from the start, so that a child started by another
// thread at the same moment cannot inherit them and hold the pipe open. False, with errno set,
// when it fails.
bool make_close_on_exec_pipe(int (&ends)[2]);
// Asks for a larger pipe buffer: fewer wake-ups while a child writes a lot. The OS may refuse,
// which only costs speed.
void enlarge_pipe(int descriptor);
// Adds to `actions` that the child closes every descriptor above standard error; the result is
// posix_spawn's error code.
int close_descriptors_above_standard_error(posix_spawn_file_actions_t& actions);
// Makes this process the reaper of the orphans of the processes it starts: a process that
// detaches from the tool it came from (forked twice, setsid) then stays among this process's
// descendants, where the census of a home (home_processes.h) looks for it, instead of passing to
// the system's first process. A system that refuses leaves such a process out of that census.
void adopt_orphans_of_children();
// A descriptor that becomes readable once `child` has ended; -1, with errno set, when it fails.
int open_process_descriptor(pid_t child);
// Asks that a large buffer be backed by huge pages; a hint only.
void advise_huge_pages(char* data, std::size_t size);

}  // namespace golden::platform
