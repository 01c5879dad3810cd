/*
 * Eats the listing from the front, one line per pass; the failure it records is nonfatal, so the
 * lines after a bad one are still read.
 */
#include "e2e/terse_listing.h"

#include <gtest/gtest.h>

namespace golden::e2e {

std::vector<std::string> names_in_terse_listing(std::string_view listing) {
    constexpr std::string_view kInd = ": test";
    std::vector<std::string> names;
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        const std::string_view line = listing.substr(0, end);
        // Without a final newline `end` is npos, and npos + 1 wraps to 0.
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
        if (line.ends_with(kInd)) {
            names.emplace_back(line.substr(0, line.size() - kInd.size()));
        } else {
            ADD_FAILURE() << "not a case in a terse listing: " << line;
        }
    }
    return names;
}

}  // namespace golden::e2e
