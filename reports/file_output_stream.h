// A report's bytes written to a file, each write straight to the file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/result.h"
#include "reports/output_stream.h"

namespace golden {

// Creates the file, truncating one that exists; its parent directory must exist. Errors keep the
// OS error's kind and read "cannot create {description}: {reason}" or "cannot write
// {description}: {reason}", so that a message shown far from here still says which file failed.
platform::Result<std::unique_ptr<OutputStream>> create_file_output_stream(const std::filesystem::path& path,
                                                                          std::string description);

}  // namespace golden
