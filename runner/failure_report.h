// Failure reports: the one way a case ends on a failed check, and the way the runner ends the
// whole process on a condition it cannot continue from.
//
//   \n
//   thread '{name}' ({os thread id}) panicked at {file}:{line}:{col}:\n
//   {message}\n
//   note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n
//
// The note appears in the first report of the process only (and never while backtraces are on).
// A report goes into the calling thread's capture buffer when one is installed, else to standard
// error. {file} is printed relative to the project root when the compiler gave it in full
// ("tests/golden_vell.cpp", "runner/engine.cpp"). GOLDEN_BACKTRACE (read once, at the first
// report): unset or "0" off, "full" every frame, anything else a short backtrace.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runner/capture.h"
#include "runner/source_position.h"

namespace golden {

// What a failed check throws. Its message holds the message lines alone (no header, no note); the
// runner matches it against an entry's expected failure text.
class CaseFailure {
public:
    // A failure thrown by hand has no position: the runner puts it at its case's own.
    explicit CaseFailure(std::string message, std::optional<SourcePosition> position = std::nullopt)
        : message_(std::move(message)), position_(position) {}
    // A message whose report went into a capture buffer stays there alone: it is read back from the
    // buffer's bytes [offset, offset + size) when asked for.
    CaseFailure(CaptureTarget buffer, std::size_t offset, std::size_t size, SourcePosition position)
        : buffer_(std::move(buffer)), offset_(offset), size_(size), position_(position) {}

    std::string message() const { return buffer_ ? buffer_->contents(offset_, size_) : message_; }
    // Where the failing check stands, relative to the project root as its report printed it.
    const std::optional<SourcePosition>& position() const { return position_; }
    // Where the message stands in `buffer`'s bytes, when the report went there.
    std::optional<std::pair<std::size_t, std::size_t>> span_in(const CaptureBuffer& buffer) const {
        if (buffer_.get() != &buffer) {
            return std::nullopt;
        }
        return std::pair{offset_, size_};
    }
    // What the case said of the failure before its report, for the reports that show one message
    // alone (an annotation): a few bounded lines, empty unless the case gave them.
    const std::string& lead() const { return lead_; }
    void set_lead(std::string lead) { lead_ = std::move(lead); }

private:
    std::string message_;
    CaptureTarget buffer_;
    std::size_t offset_ = 0;
    std::size_t size_ = 0;
    std::optional<SourcePosition> position_;
    std::string lead_;
};

// Writes the report for the calling thread and returns; used by fail_case and fatal_stop, and by
// the runner for failures that did not come through fail_case.
void write_failure_report(std::string_view message, const SourcePosition& position);

// Writes the report and ends the running case by throwing CaseFailure.
[[noreturn]] void fail_case(std::string_view message, const SourcePosition& position);
// A message that writes itself: the capture buffer keeps it as it is, never written out whole
// until a report writes it where it goes. The byte lists of a failed comparison of whole outputs
// run to several times the size of the outputs.
[[noreturn]] void fail_case(std::shared_ptr<const TextSource> message, const SourcePosition& position);

// Writes the report (thread named as the calling thread, "main" for the runner) and ends the
// process with exit status 101 at once, running no destructors. A calling thread that captures
// its output first shows the captured bytes on standard output; the report goes to standard error.
[[noreturn]] void fatal_stop(std::string_view message, const SourcePosition& position = SourcePosition::here());

}  // namespace golden
