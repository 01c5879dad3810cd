#include "reports/junit_file_report.h"

#include <filesystem>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/utf8.h"
#include "reports/file_output_stream.h"
#include "reports/junit_report.h"
#include "reports/tee_report.h"

namespace golden {

platform::Result<std::unique_ptr<RunReport>> with_junit_file(std::unique_ptr<RunReport> console,
                                                             const platform::EnvLookup& env) {
    const std::optional<std::string> path = env(kJunitFileVariable);
    if (!path || path->empty()) {
        return console;
    }
    std::string description = std::string(kJunitFileVariable) + " `" + platform::decode_utf8_lossy(*path) + "`";
    const std::optional<std::filesystem::path> file_path = platform::path_from_bytes(*path);
    if (!file_path) {
        return platform::IoError::with_text(platform::ErrorKind::InvalidInput,
                                            "cannot create " + description + ": it names no path on this system");
    }
    auto file = create_file_output_stream(*file_path, std::move(description));
    if (!file) {
        return file.error();
    }
    return std::unique_ptr<RunReport>(
        std::make_unique<TeeReport>(std::move(console), std::make_unique<JunitReport>(std::move(file).value())));
}

}  // namespace golden
