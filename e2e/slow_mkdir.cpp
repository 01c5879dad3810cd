// A slow file system for the suite, linked into golden_vell_e2e with `--wrap=mkdir` (every mkdir of
// the suite's own code and of the C++ library comes here). With E2E_SLOW_MKDIR_MS set, each call
// first appends its path and a line feed to the file E2E_SLOW_MKDIR_LOG, if set, then waits that many
// milliseconds before the directory is made; unset, the directory is made at once.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern "C" int __real_mkdir(const char* path, mode_t mode);

extern "C" int __wrap_mkdir(const char* path, mode_t mode) {
    if (const char* delay = std::getenv("E2E_SLOW_MKDIR_MS"); delay != nullptr) {
        if (const char* log = std::getenv("E2E_SLOW_MKDIR_LOG"); log != nullptr) {
            const std::string line = std::string(path) + "\n";
            const int descriptor = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (descriptor >= 0) {
                static_cast<void>(::write(descriptor, line.data(), line.size()));
                ::close(descriptor);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(delay)));
    }
    return __real_mkdir(path, mode);
}
