// The variables that steer the suite or the fake tool: the end-to-end tests keep the values the
// machine running them has (a CI service sets CI and GITHUB_ACTIONS) away from the runs they make.
#pragma once

#include <string_view>

namespace golden::e2e {

// Whether a variable changes how the suite or the fake tool behave.
bool is_behaviour_variable(std::string_view name);

}  // namespace golden::e2e
