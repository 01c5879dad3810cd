#include "platform/testing.h"

#include "platform/env.h"

namespace golden::testing_support {

ScopedTemporaryDirectory::ScopedTemporaryDirectory()
    : directory_(platform::TempDir::create().value()), previous_(platform::env_var(temp_directory_variable())) {
    set_env_var(temp_directory_variable(), directory_.path().string());
}

ScopedTemporaryDirectory::~ScopedTemporaryDirectory() { set_env_var(temp_directory_variable(), previous_); }

}  // namespace golden::testing_support
