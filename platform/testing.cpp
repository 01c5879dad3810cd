/*
 * Keeps environment changes scoped: the old value is read before the new one is set, and
 * destruction restores it or removes a variable that was unset.
 */
#include "platform/testing.h"

#include <utility>

#include "platform/env.h"

namespace golden::testing_support {

ScopedVariable::ScopedVariable(std::string name, const std::string& value)
    : name_(std::move(name)), previous_(platform::env_var(name_)) {
    set_env_var(name_, value);
}

ScopedVariable::~ScopedVariable() { set_env_var(name_, previous_); }

// The directory exists before the variable names it, and the variable is restored before the
// directory object goes.
ScopedTemporaryDirectory::ScopedTemporaryDirectory()
    : directory_(platform::TempDir::create().value()),
      variable_(std::string(temp_directory_variable()), directory_.path().string()) {}

}  // namespace golden::testing_support
