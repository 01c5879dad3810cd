#include "reports/output_stream.h"

#include "platform/standard_streams.h"

namespace golden {
namespace {

class StandardOutputStream final : public OutputStream {
public:
    platform::Status write(std::string_view bytes) override { return platform::write_standard_output(bytes); }
    // Writes are unbuffered, so there is nothing to flush.
    platform::Status flush() override { return {}; }
};

}  // namespace

std::unique_ptr<OutputStream> standard_output_stream() { return std::make_unique<StandardOutputStream>(); }

}  // namespace golden
