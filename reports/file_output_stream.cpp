/*
 * Puts an OutputStream on top of a platform file. The factory opens the file and moves it into a
 * FileOutputStream, which owns it from then on. Errors from opening and from writing both pass
 * through one helper, which puts the action and the file's description before the reason.
 */
#include "reports/file_output_stream.h"

#include <utility>

#include "platform/files.h"

namespace golden {
namespace {

platform::IoError described(std::string_view action, const std::string& description, const platform::IoError& error) {
    return platform::IoError::with_text(error.kind(), std::string(action) + " " + description + ": " + error.message());
}

class FileOutputStream final : public OutputStream {
public:
    FileOutputStream(platform::OutputFile file, std::string description)
        : file_(std::move(file)), description_(std::move(description)) {}

    platform::Status write(std::string_view bytes) override {
        if (auto written = file_.write(bytes); !written) {
            return described("cannot write", description_, written.error());
        }
        return {};
    }
    // Writes are unbuffered, so there is nothing to flush.
    platform::Status flush() override { return {}; }

private:
    platform::OutputFile file_;
    std::string description_;
};

}  // namespace

platform::Result<std::unique_ptr<OutputStream>> create_file_output_stream(const std::filesystem::path& path,
                                                                          std::string description) {
    auto file = platform::OutputFile::create(path);
    if (!file) {
        // The description is moved from only on the success path below, so it is still whole here.
        return described("cannot create", description, file.error());
    }
    // The pointer is converted to the base type explicitly, which is exactly the type the Result
    // holds.
    return std::unique_ptr<OutputStream>(
        std::make_unique<FileOutputStream>(std::move(file).value(), std::move(description)));
}

}  // namespace golden
