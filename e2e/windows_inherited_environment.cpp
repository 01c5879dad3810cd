// The Windows end-to-end tests run the suite with the test program's own environment and
// variables on top, so the variables that steer the suite are removed from it before any test
// runs: a test that wants one sets it for the run it makes.
#include <cctype>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "e2e/behaviour_variables.h"
#include "platform/process.internal.h"
#include "platform/testing.h"
#include "platform/windows_api.windows.h"

namespace golden::e2e {
namespace {

class WithoutBehaviourVariables : public ::testing::Environment {
public:
    void SetUp() override {
        for (const platform::NativeString& entry : platform::inherited_environment()) {
            // Entries such as "=C:=C:\\" hold the current folder of each drive; their name starts with '='.
            std::string name = platform::narrow(std::wstring_view(entry).substr(0, entry.find(L'=', 1)));
            // Upper-cased, as Windows compares names.
            for (char& letter : name) {
                letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
            }
            if (is_behaviour_variable(name)) {
                testing_support::set_env_var(name, std::nullopt);
            }
        }
    }
};
[[maybe_unused]] ::testing::Environment* const kWithoutBehaviourVariables =
    ::testing::AddGlobalTestEnvironment(new WithoutBehaviourVariables);

}  // namespace
}  // namespace golden::e2e
