// Reading a suite's terse listing (`--list --format terse`), the form in which the end-to-end tests
// learn which cases the built suite holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace golden::e2e {

// The case names of the "{name}: test" lines, in listing order; a line of another form fails the
// calling test.
std::vector<std::string> names_in_terse_listing(std::string_view listing);

}  // namespace golden::e2e
