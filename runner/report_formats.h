// What the command line knows of the report formats: their names and how they may be used. The
// formats themselves live with the reports, which describe them here; the runner names only the
// default format and the one that -q stands for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace golden {

struct FormatDescription {
    std::string name;
    // Accepted only with -Z unstable-options.
    bool unstable = false;
    // Standard output carries a document that a program reads: warnings go to standard error.
    bool machine_readable = false;
};

// In the order the formats are named to the user.
using FormatCatalog = std::vector<FormatDescription>;

inline constexpr std::string_view kDefaultFormat = "pretty";
// The format that -q (--quiet) stands for.
inline constexpr std::string_view kQuietFormat = "terse";

}  // namespace golden
