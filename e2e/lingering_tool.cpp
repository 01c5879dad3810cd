// A tool that is still running when the suite is ended. The Windows end-to-end tests point
// VELL_BINARY at it and end the suite while it sleeps.
//
//   LINGERING_TOOL_PID_DIR   first make an empty file named by this process's id here
//   LINGERING_TOOL_GO_AHEAD  then wait until this path exists
//   LINGERING_TOOL_FAIL_ON   when the first argument is this word, then exit with 3 at once
//
// Otherwise it sleeps. Whatever happens it is gone a minute after it started, so that a test which
// loses track of it leaves nothing running for long.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/live_resources.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kLongestLife = 60s;
constexpr int kFailedExitCode = 3;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

int main(int argc, char** argv) {
    const auto end_of_life = std::chrono::steady_clock::now() + kLongestLife;
    if (const std::string dir = env("LINGERING_TOOL_PID_DIR"); !dir.empty()) {
        std::ofstream(fs::path(dir) / std::to_string(golden::platform::current_process_id()));
    }
    if (const std::string go_ahead = env("LINGERING_TOOL_GO_AHEAD"); !go_ahead.empty()) {
        while (!fs::exists(go_ahead) && std::chrono::steady_clock::now() < end_of_life) {
            std::this_thread::sleep_for(10ms);
        }
    }
    if (const std::string word = env("LINGERING_TOOL_FAIL_ON"); !word.empty() && argc > 1 && word == argv[1]) {
        return kFailedExitCode;
    }
    std::this_thread::sleep_until(end_of_life);
    return 0;
}
