#include "reports/output_stream.h"

#include "platform/standard_streams.h"

namespace golden {
namespace {

// One of the process's standard streams, written through `write` unbuffered: nothing to flush.
class StandardStream final : public OutputStream {
public:
    explicit StandardStream(platform::Status (*write)(std::string_view)) : write_(write) {}
    platform::Status write(std::string_view bytes) override { return write_(bytes); }
    platform::Status flush() override { return {}; }

private:
    platform::Status (*write_)(std::string_view);
};

}  // namespace

std::unique_ptr<OutputStream> standard_output_stream() {
    return std::make_unique<StandardStream>(&platform::write_standard_output);
}

std::unique_ptr<OutputStream> standard_error_stream() {
    return std::make_unique<StandardStream>(&platform::write_standard_error);
}

}  // namespace golden
