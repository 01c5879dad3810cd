#include "platform/thread_name.h"

#include <string>

#include "platform/thread.h"

namespace golden::platform {
namespace {

// A plain pointer, freed by hand: with the mingw-w64 runtime a thread_local that has a destructor
// corrupts the heap once many threads have ended, so no thread-local here owns anything itself.
thread_local std::string* current_name = nullptr;

}  // namespace

// Only the runner's own record is set: renaming the main thread in the OS would rename the whole
// process as tools like ps show it.
void set_current_thread_name(const std::string& name) {
    if (current_name == nullptr) {
        current_name = new std::string(name);
    } else {
        *current_name = name;
    }
}

std::string current_thread_name() { return current_name != nullptr ? *current_name : "<unnamed>"; }

void release_current_thread_name() {
    delete current_name;
    current_name = nullptr;
}

}  // namespace golden::platform
