// Where a report's bytes go: the process's standard output, or a buffer in tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace golden {

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual platform::Status write(std::string_view bytes) = 0;
    virtual platform::Status flush() = 0;
};

// Unbuffered writes to the process's standard output, and to its standard error.
std::unique_ptr<OutputStream> standard_output_stream();
std::unique_ptr<OutputStream> standard_error_stream();

// Collects everything written; for tests.
class StringOutputStream final : public OutputStream {
public:
    platform::Status write(std::string_view bytes) override {
        text_.append(bytes);
        return {};
    }
    platform::Status flush() override { return {}; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace golden
