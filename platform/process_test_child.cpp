// A child for the process tests that behaves the same on every platform, driven by its arguments:
//   args A B ...   writes each argument followed by a NUL byte
//   exit N         exits with code N (decimal or 0x hexadecimal)
//   env NAME ...   writes each variable's value (or "<unset>"), separated by '|'
//   pattern N      writes the first N patterned bytes (testing.h) to standard output, in writes
//                  of a size that no buffer or pipe divides
//   flood N        writes N MiB of 'o' to standard output and of 'e' to standard error, interleaved
//   stdin          reads standard input to end of file and writes how many bytes came
//   (any)          exits with 126 when an argument is not valid text
//   hold DIR       creates DIR/started, then waits until DIR/release exists (at most 30 s)
//   tree FILE      starts a copy of itself in mode beat FILE, waits until FILE exists, writes
//                  "started\n", then sleeps (30 s): a process that started another
//   leave FILE     the same, but exits at once after writing "started\n"
//   beat FILE      appends a byte to FILE every 10 ms, showing that it is still alive, until
//                  FILE.stop exists (at most 30 s)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "platform/process.h"
#include "platform/process_arguments.h"
#include "platform/standard_streams.h"
#include "platform/testing.h"

using namespace golden::platform;

namespace {

int write_arguments(const std::vector<std::string>& arguments) {
    std::string text;
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        text += arguments[i] + '\0';
    }
    return write_standard_output(text) ? 0 : 1;
}

int write_variables(const std::vector<std::string>& arguments) {
    std::string text;
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        if (i > 2) {
            text += '|';
        }
        text += env_var(arguments[i]).value_or("<unset>");
    }
    return write_standard_output(text) ? 0 : 1;
}

int flood(long mebibytes) {
    const std::string output(1 << 20, 'o');
    const std::string error(1 << 20, 'e');
    for (long i = 0; i < mebibytes; ++i) {
        if (!write_standard_output(output) || !write_standard_error(error)) {
            return 1;
        }
    }
    return 0;
}

int write_pattern(std::size_t count) {
    constexpr std::size_t kWrite = 100'003;
    const std::string bytes = golden::testing_support::patterned_bytes(count);
    for (std::size_t at = 0; at < count; at += kWrite) {
        if (!write_standard_output(std::string_view(bytes).substr(at, kWrite))) {
            return 1;
        }
    }
    return 0;
}

int count_standard_input() {
    std::size_t total = 0;
    char buffer[4096];
    while (std::size_t count = std::fread(buffer, 1, sizeof buffer, stdin)) {
        total += count;
    }
    return write_standard_output(std::to_string(total)) ? 0 : 1;
}

int hold(const std::filesystem::path& directory) {
    std::ofstream(directory / "started").close();
    for (int i = 0; i < 3000 && !std::filesystem::exists(directory / "release"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

int beat(const std::filesystem::path& file) {
    std::filesystem::path stop = file;
    stop += ".stop";
    for (int i = 0; i < 3000 && !std::filesystem::exists(stop); ++i) {
        std::ofstream(file, std::ios::app) << '.';
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// The copy runs on a thread of its own: this process does not wait for it, it only started it.
int start_tree(const std::string& self, const std::filesystem::path& file, bool stay) {
    if (!golden::testing_support::start_detached(self, {"beat", file.string()})) {
        return 1;
    }
    for (int i = 0; i < 3000 && !std::filesystem::exists(file); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!write_standard_output("started\n")) {
        return 1;
    }
    if (stay) {
        std::this_thread::sleep_for(std::chrono::seconds(30));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    prepare_standard_streams();
    const std::optional<std::vector<std::string>> texts = process_arguments(argc, argv);
    if (!texts) {
        return 126;
    }
    const std::vector<std::string>& arguments = *texts;
    const std::string mode = arguments.size() > 1 ? arguments[1] : "";
    const std::string first = arguments.size() > 2 ? arguments[2] : "0";
    if (mode == "args") {
        return write_arguments(arguments);
    }
    if (mode == "exit") {
        return static_cast<int>(std::strtoul(first.c_str(), nullptr, 0));
    }
    if (mode == "env") {
        return write_variables(arguments);
    }
    if (mode == "flood") {
        return flood(std::strtol(first.c_str(), nullptr, 10));
    }
    if (mode == "pattern") {
        return write_pattern(std::strtoul(first.c_str(), nullptr, 10));
    }
    if (mode == "stdin") {
        return count_standard_input();
    }
    if (mode == "hold") {
        return hold(std::filesystem::path(first));
    }
    if (mode == "tree" || mode == "leave") {
        return start_tree(arguments[0], std::filesystem::path(first), mode == "tree");
    }
    if (mode == "beat") {
        return beat(std::filesystem::path(first));
    }
    return 125;
}
