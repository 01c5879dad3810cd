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
    for (std::string_view name :
         {"capture_backtrace", "write_failure_report", "fail_case", "fatal_stop", "report_termination"}) {
        if (frame.find(name) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::string capture_backtrace_text(BacktraceMode mode) {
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
    return text;
}

// What follows the message: a backtrace, the note for the process's first report, or nothing.
std::string report_trailer() {
    const BacktraceMode mode = backtrace_mode();
    if (mode != BacktraceMode::off) {
        return capture_backtrace_text(mode);
    }
    return note_written.exchange(true) ? std::string() : std::string(kBacktraceNote);
}

std::string report_header(const SourcePosition& position) {
    std::string header = "\nthread '";
    header += platform::current_thread_name();
    header += "' (";
    header += std::to_string(platform::current_thread_id());
    header += ") panicked at ";
    header += project_relative(position.file);
    header += ':';
    header += std::to_string(position.line);
    header += ':';
    header += std::to_string(position.column);
    header += ":\n";
    return header;
}

// A message as the report writes it: bytes in one string, or a text that writes itself.
struct Message {
    std::string_view text;
    std::shared_ptr<const TextSource> source;

    std::size_t size() const { return source ? source->size() : text.size(); }
};

// Where the report put its message: into a capture buffer at an offset, or out to standard error,
// built here in full.
struct WrittenMessage {
    CaptureTarget buffer;
    std::size_t offset = 0;
    std::string text;
};

// Into the calling thread's capture buffer, in one piece, when one is installed; else to standard
// error, header and message in one write when they fit so that no other output lands inside.
WrittenMessage write_failure_report(const Message& message, const SourcePosition& position) {
    auto lock = lock_standard_streams();
    const std::string header = report_header(position);
    const std::string trailer = report_trailer();

    if (CaptureTarget target = current_capture_target()) {
        std::size_t offset = 0;
        target->append_together([&](CapturedText& bytes) {
            bytes.append(std::string_view(header));
            offset = bytes.size();
            if (message.source) {
                bytes.append(message.source);
            } else {
                bytes.append(message.text);
            }
            bytes.append(std::string_view("\n"));
            bytes.append(std::string_view(trailer));
        });
        return {std::move(target), offset, {}};
    }

    const std::string text = message.source ? text_of(*message.source) : std::string(message.text);
    // A report that cannot be written still ends its case.
    if (header.size() + text.size() + 1 <= kSingleWriteLimit) {
        (void)platform::write_standard_error(header + text + "\n");
    } else {
        (void)platform::write_standard_error(header);
        (void)platform::write_standard_error(text);
        (void)platform::write_standard_error("\n");
    }
    if (!trailer.empty()) {
        (void)platform::write_standard_error(trailer);
    }
    return {nullptr, 0, std::move(text)};
}

[[noreturn]] void fail_case(const Message& message, const SourcePosition& position) {
    WrittenMessage written = write_failure_report(message, position);
    const SourcePosition reported{project_relative(position.file), position.line, position.column};
    if (written.buffer) {
        throw CaseFailure(std::move(written.buffer), written.offset, message.size(), reported);
    }
    throw CaseFailure(std::move(written.text), reported);
}

}  // namespace

void write_failure_report(std::string_view message, const SourcePosition& position) {
    write_failure_report(Message{message, nullptr}, position);
}

void fail_case(std::string_view message, const SourcePosition& position) {
    fail_case(Message{message, nullptr}, position);
}

void fail_case(std::shared_ptr<const TextSource> message, const SourcePosition& position) {
    fail_case(Message{{}, std::move(message)}, position);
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
