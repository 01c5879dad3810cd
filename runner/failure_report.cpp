#include "runner/failure_report.h"

#include <atomic>
#include <string>
#include <vector>

#include "platform/backtrace.h"
#include "platform/env.h"
#include "platform/standard_streams.h"
#include "platform/termination.h"
#include "platform/thread.h"
#include "runner/capture.h"

namespace golden {

namespace {

// Header and message go out in one write when they fit, so that no other output lands inside.
constexpr std::size_t kSingleWriteLimit = 512;

constexpr std::string_view kBacktraceNote =
    "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n";

enum class BacktraceMode { off, short_form, full };

BacktraceMode backtrace_mode() {
    static const BacktraceMode kMode = [] {
        const std::optional<std::string> value = platform::env_var("GOLDEN_BACKTRACE");
        if (!value || *value == "0") {
            return BacktraceMode::off;
        }
        return *value == "full" ? BacktraceMode::full : BacktraceMode::short_form;
    }();
    return kMode;
}

std::atomic<bool> note_written{false};

// Positions print relative to the project root: this file's own path, less its place in the
// tree, is the root that the compiler put in front of every source path of the build.
std::string_view project_relative(std::string_view file) {
    static const std::string_view kRoot = [] {
        const std::string_view own_path = __FILE__;
        const std::size_t tail = std::string_view("runner/failure_report.cpp").size();
        if (own_path.size() < tail) {
            return std::string_view{};
        }
        return own_path.substr(0, own_path.size() - tail);
    }();
    if (!kRoot.empty() && file.substr(0, kRoot.size()) == kRoot) {
        file.remove_prefix(kRoot.size());
    }
    return file;
}

// Frames of the report's own machinery that the short form leaves out.
bool is_failure_machinery(std::string_view frame) {
    for (std::string_view name : {"capture_backtrace", "write_failure_report", "fail_case", "fatal_stop",
                                  "write_backtrace", "report_termination"}) {
        if (frame.find(name) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

class ReportWriter {
public:
    ReportWriter() : target_(current_capture_target()) {}

    void write(std::string_view bytes) const {
        if (target_) {
            target_->append(bytes);
        } else {
            // A report that cannot be written still ends its case.
            (void)platform::write_standard_error(bytes);
        }
    }

private:
    CaptureTarget target_;
};

void write_backtrace(const ReportWriter& writer, BacktraceMode mode) {
    std::vector<std::string> frames = platform::capture_backtrace();
    std::size_t first = 0;
    if (mode == BacktraceMode::short_form) {
        for (std::size_t index = 0; index < frames.size(); ++index) {
            if (is_failure_machinery(frames[index])) {
                first = index + 1;
            }
        }
    }
    std::string text = "stack backtrace:\n";
    if (first == frames.size()) {
        text += "  (no frames available)\n";
    }
    for (std::size_t index = first; index < frames.size(); ++index) {
        text += "  " + std::to_string(index - first) + ": " + frames[index] + "\n";
    }
    if (mode == BacktraceMode::short_form) {
        text += "note: run with `GOLDEN_BACKTRACE=full` for a verbose backtrace\n";
    }
    writer.write(text);
}

}  // namespace

void write_failure_report(std::string_view message, const SourcePosition& position) {
    auto lock = lock_standard_streams();
    const ReportWriter writer;

    std::string report;
    report.reserve(kSingleWriteLimit);
    report += "\nthread '";
    report += platform::current_thread_name();
    report += "' (";
    report += std::to_string(platform::current_thread_id());
    report += ") panicked at ";
    report += project_relative(position.file);
    report += ':';
    report += std::to_string(position.line);
    report += ':';
    report += std::to_string(position.column);
    report += ":\n";
    if (report.size() + message.size() + 1 <= kSingleWriteLimit) {
        report += message;
        report += '\n';
        writer.write(report);
    } else {
        writer.write(report);
        writer.write(message);
        writer.write("\n");
    }

    const BacktraceMode mode = backtrace_mode();
    if (mode != BacktraceMode::off) {
        write_backtrace(writer, mode);
    } else if (!note_written.exchange(true)) {
        writer.write(kBacktraceNote);
    }
}

void fail_case(std::string message, const SourcePosition& position) {
    write_failure_report(message, position);
    throw CaseFailure{std::move(message)};
}

void fatal_stop(std::string_view message, const SourcePosition& position) {
    auto lock = lock_standard_streams();
    release_captured_output();
    write_failure_report(message, position);
    // Ends at once: worker threads may still be running, and neither their output nor static
    // destructors may follow the report. Their tools and homes go first.
    platform::end_process_at_once(101);
}

}  // namespace golden
