#include "reports/junit_file_report.h"

#include <filesystem>
#include <string>
#include <utility>

#include "reports/file_output_stream.h"
#include "reports/junit_report.h"
#include "reports/tee_report.h"

namespace golden {
namespace {

// The variable's value is UTF-8 on every platform; a plain std::string would be read in the
// system's narrow code page on Windows.
std::filesystem::path utf8_path(const std::string& text) { return std::u8string(text.begin(), text.end()); }

}  // namespace

platform::Result<std::unique_ptr<RunReport>> with_junit_file(std::unique_ptr<RunReport> console,
                                                             const platform::EnvLookup& env) {
    const std::optional<std::string> path = env(kJunitFileVariable);
    if (!path || path->empty()) return console;
    auto file = create_file_output_stream(utf8_path(*path), std::string(kJunitFileVariable) + " `" + *path + "`");
    if (!file) return file.error();
    return std::unique_ptr<RunReport>(
        std::make_unique<TeeReport>(std::move(console), std::make_unique<JunitReport>(std::move(file).value())));
}

}  // namespace golden
