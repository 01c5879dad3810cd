// Per-thread output capture. While a test runs, everything its thread (and threads it starts
// through start_thread) writes to std::cout, std::cerr, std::clog or the failure-report facility
// goes into the test's CaptureBuffer instead of reaching the process's streams.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace golden {

class CaptureBuffer {
public:
    void append(std::string_view bytes);
    std::string contents() const;

private:
    mutable std::mutex mutex_;
    std::string bytes_;
};

using CaptureTarget = std::shared_ptr<CaptureBuffer>;

// Once at start-up: routes std::cout, std::cerr and std::clog through the per-thread capture, and
// installs the terminate handler that flushes the current thread's captured bytes to standard
// output before the process dies.
void install_output_capture();

// Installs or (with nullptr) removes the calling thread's capture target.
void set_capture_target(CaptureTarget target);
CaptureTarget current_capture_target();

// Writes through the print facility: into the capture target when one is installed, else to
// standard error. Write errors are ignored (printing never fails a test).
void print_to_standard_error(std::string_view bytes);

}  // namespace golden
