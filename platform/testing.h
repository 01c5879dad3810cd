// What tests change in their own process, the same way on every platform: environment variables
// and where standard output goes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/temp_dir.h"

namespace golden::testing_support {

// Sets a variable of this process's environment where platform::env_var reads it; nullopt
// removes it.
void set_env_var(std::string_view name, const std::optional<std::string>& value);

// Sets a variable of this process's environment for the life of the object, then gives it back
// the value it had before.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::string& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// The variable that moves the system's temporary directory: TMPDIR on POSIX, TMP on Windows.
std::string_view temp_directory_variable();

// Points the system's temporary directory at a fresh directory of its own for as long as it lives.
class ScopedTemporaryDirectory {
public:
    ScopedTemporaryDirectory();
    ScopedTemporaryDirectory(const ScopedTemporaryDirectory&) = delete;
    ScopedTemporaryDirectory& operator=(const ScopedTemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return directory_.path(); }

private:
    platform::TempDir directory_;
    ScopedVariable variable_;
};

// How many entries `directory` holds: what a test counts of the files, threads or descriptors
// something left behind.
std::size_t entry_count(const std::filesystem::path& directory);

// The first `count` bytes of a sequence in which no byte repeats its neighbour's place: a block
// lost, doubled or moved anywhere in it changes the bytes. What a child writes for a test to
// compare what arrived byte for byte.
std::string patterned_bytes(std::size_t count);

// Starts a program without waiting for it and without a job or process group of its own, as a tool
// starts something to run on in the background; false when it could not be started.
bool start_detached(const std::string& program, const std::vector<std::string>& arguments);

// The exit status of a process that called std::abort: SIGABRT on POSIX, exit code 3 on Windows.
// A predicate for death tests.
bool ended_by_abort(int exit_status);

// From now on standard output goes where standard error goes, so one stream shows the order of
// both. Whatever the C library still buffers for the old standard output goes there first.
void send_standard_output_to_standard_error();

// Points the process's standard output at a file, created or emptied, for the life of the object.
class RedirectedStandardOutput {
public:
    explicit RedirectedStandardOutput(const std::filesystem::path& target);
    ~RedirectedStandardOutput();
    RedirectedStandardOutput(const RedirectedStandardOutput&) = delete;
    RedirectedStandardOutput& operator=(const RedirectedStandardOutput&) = delete;

private:
    int saved_;  // the descriptor of the standard output it replaced
};

}  // namespace golden::testing_support
