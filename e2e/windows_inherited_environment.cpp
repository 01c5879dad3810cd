// The Windows end-to-end tests run the suite with the test program's own environment and
// variables on top, so the variables that steer the suite are removed from it before any test
// runs: a test that wants one sets it for the run it makes.
#include <windows.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/behaviour_variables.h"
#include "platform/testing.h"

namespace golden::e2e {
namespace {

// The names of the inherited variables, upper-cased as Windows compares them; a name with a letter
// outside ASCII is left out, since no variable that steers the suite has one.
std::vector<std::string> inherited_names() {
    std::vector<std::string> names;
    wchar_t* const block = ::GetEnvironmentStringsW();
    if (block == nullptr) {
        return names;
    }
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        // Entries such as "=C:=C:\\" hold the current folder of each drive; their name starts with '='.
        const wchar_t* const end = std::wcschr(entry + 1, L'=');
        std::string name;
        bool ascii = end != nullptr;
        for (const wchar_t* letter = entry; ascii && letter != end; ++letter) {
            ascii = *letter < 0x80;
            name.push_back(static_cast<char>(*letter >= L'a' && *letter <= L'z' ? *letter - L'a' + L'A' : *letter));
        }
        if (ascii) {
            names.push_back(std::move(name));
        }
    }
    ::FreeEnvironmentStringsW(block);
    return names;
}

class WithoutBehaviourVariables : public ::testing::Environment {
public:
    void SetUp() override {
        for (const std::string& name : inherited_names()) {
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
