// Per-thread output capture. While a test runs, everything its thread (and threads it starts
// through start_thread) writes to std::cout, std::cerr, std::clog or the failure-report facility
// goes into the test's CaptureBuffer instead of reaching the process's streams.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "runner/captured_text.h"

namespace golden {

class CaptureBuffer {
public:
    void append(std::string_view bytes);
    // The text is kept as it is, written only where the buffer's bytes go.
    void append(std::shared_ptr<const TextSource> text);
    // Lets `write` append to the buffer's text with nothing else coming between its pieces.
    void append_together(const std::function<void(CapturedText&)>& write);
    std::string contents() const;
    // The bytes [offset, offset + size), cut short at the end of the buffer.
    std::string contents(std::size_t offset, std::size_t size) const;
    // The text, moved out; the buffer is left empty.
    CapturedText take();

private:
    mutable std::mutex mutex_;
    CapturedText bytes_;
};

using CaptureTarget = std::shared_ptr<CaptureBuffer>;

// Once at start-up: routes std::cout, std::cerr and std::clog through the per-thread capture.
void install_output_capture();

// Installs or (with nullptr) removes the calling thread's capture target. A thread that installs
// one removes it before it ends.
void set_capture_target(CaptureTarget target);
CaptureTarget current_capture_target();

// The one lock over the process's standard streams: held by uncaptured writes through the print
// facility, by failure reports and by the process's last words, so that nothing comes between
// the pieces of any of them. Recursive, because a dying thread takes it before it writes a report.
std::unique_lock<std::recursive_mutex> lock_standard_streams();

// For a process about to end while the calling thread captures its output: writes the captured
// bytes to standard output and removes the target, so that what follows goes to the real
// streams. Call it holding lock_standard_streams().
void release_captured_output();

// Writes through the print facility: into the capture target when one is installed, else to
// standard error. Write errors are ignored (printing never fails a test).
void print_to_standard_error(std::string_view bytes);
// The same for a text that writes itself: the capture keeps it as it is, never written out whole.
void print_to_standard_error(const std::shared_ptr<const TextSource>& text);

}  // namespace golden
