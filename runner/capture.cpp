#include "runner/capture.h"

#include <iostream>
#include <streambuf>
#include <string>
#include <utility>

#include "platform/standard_streams.h"

namespace golden {

void CaptureBuffer::append(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    bytes_.append(bytes);
}

void CaptureBuffer::append(std::shared_ptr<const TextSource> text) {
    std::lock_guard lock(mutex_);
    bytes_.append(std::move(text));
}

void CaptureBuffer::append_together(const std::function<void(CapturedText&)>& write) {
    std::lock_guard lock(mutex_);
    write(bytes_);
}

std::string CaptureBuffer::contents() const {
    std::lock_guard lock(mutex_);
    return bytes_.text();
}

std::string CaptureBuffer::contents(std::size_t offset, std::size_t size) const {
    std::lock_guard lock(mutex_);
    return bytes_.text(offset, size);
}

CapturedText CaptureBuffer::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(bytes_, CapturedText());
}

namespace {

// The calling thread's target, held through a plain pointer and freed by hand: with the mingw-w64
// runtime a thread_local that has a destructor corrupts the heap once many threads have ended.
thread_local CaptureTarget* t_capture_target = nullptr;

CaptureBuffer* capture_buffer() { return t_capture_target != nullptr ? t_capture_target->get() : nullptr; }

std::recursive_mutex& standard_streams_mutex() {
    // Never destroyed: threads still running while the process ends may take it.
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

using RealWrite = platform::Status (*)(std::string_view);

// Sends each write either to the calling thread's capture target or to the real stream. It keeps
// no buffer: one instance serves every thread, and bytes held back for one thread would later be
// flushed by another, into the wrong place.
class RoutingStreambuf final : public std::streambuf {
public:
    explicit RoutingStreambuf(RealWrite write) : write_(write) {}

protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) {
            return traits_type::not_eof(ch);
        }
        const char byte = traits_type::to_char_type(ch);
        return route(std::string_view(&byte, 1)) ? ch : traits_type::eof();
    }

    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        return route(std::string_view(bytes, static_cast<std::size_t>(count))) ? count : 0;
    }

private:
    bool route(std::string_view bytes) {
        if (CaptureBuffer* target = capture_buffer()) {
            target->append(bytes);
            return true;
        }
        auto lock = lock_standard_streams();
        return write_(bytes).ok();
    }

    RealWrite write_;
};

}  // namespace

std::unique_lock<std::recursive_mutex> lock_standard_streams() { return std::unique_lock(standard_streams_mutex()); }

void release_captured_output() {
    const CaptureTarget target = current_capture_target();
    set_capture_target(nullptr);
    if (target) {
        (void)target->take().write(&platform::write_standard_output);
    }
}

void install_output_capture() {
    // Never destroyed: the streams use them until the very end of the process.
    static auto* output = new RoutingStreambuf(&platform::write_standard_output);
    static auto* error = new RoutingStreambuf(&platform::write_standard_error);
    std::cout.rdbuf(output);
    std::cerr.rdbuf(error);
    std::clog.rdbuf(error);
}

void set_capture_target(CaptureTarget target) {
    if (!target) {
        delete std::exchange(t_capture_target, nullptr);
    } else if (t_capture_target == nullptr) {
        t_capture_target = new CaptureTarget(std::move(target));
    } else {
        *t_capture_target = std::move(target);
    }
}

CaptureTarget current_capture_target() { return t_capture_target != nullptr ? *t_capture_target : nullptr; }

void print_to_standard_error(std::string_view bytes) {
    if (CaptureBuffer* target = capture_buffer()) {
        target->append(bytes);
        return;
    }
    auto lock = lock_standard_streams();
    (void)platform::write_standard_error(bytes);
}

void print_to_standard_error(const std::shared_ptr<const TextSource>& text) {
    if (CaptureBuffer* target = capture_buffer()) {
        target->append(text);
        return;
    }
    auto lock = lock_standard_streams();
    (void)text->write(&platform::write_standard_error);
}

}  // namespace golden
