/*
 * Sets variables as UTF-16 through the Windows API and checks the UTF-8 that comes back, including
 * long values, names in another case and a value with no valid UTF-8 form.
 */
#include "platform/env.h"

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "platform/windows_api.windows.h"

namespace golden::platform {
namespace {

// A name of this process alone, so tests running side by side never share a variable.
std::string unique_name(std::string_view role) {
    return "GOLDEN_ENV_TEST_" + std::string(role) + "_" + std::to_string(::GetCurrentProcessId());
}

// A null value deletes the variable. A failed assertion leaves only this helper; the calling test
// goes on.
void set_variable(const std::string& name, const wchar_t* value) {
    ASSERT_TRUE(::SetEnvironmentVariableW(widen(name).c_str(), value));
}

TEST(EnvWindowsTest, ReadsUtf16ValuesAsUtf8IncludingEmptyAndLongOnes) {
    const std::string name = unique_name("SET");
    // The second character lies beyond U+FFFF: two UTF-16 units that must be joined into four
    // UTF-8 bytes.
    set_variable(name, L"value \u00E9 \U0001F600");
    EXPECT_EQ(env_var(name), "value \xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(process_environment()(name), "value \xC3\xA9 \xF0\x9F\x98\x80");

    set_variable(name, L"");
    EXPECT_EQ(env_var(name), "");

    // Longer than the 256 units of the first buffer, so the read has to grow it and ask again.
    const std::wstring long_value(5000, L'x');
    set_variable(name, long_value.c_str());
    EXPECT_EQ(env_var(name), std::string(5000, 'x'));

    set_variable(name, nullptr);
    EXPECT_EQ(env_var(name), std::nullopt);
}

TEST(EnvWindowsTest, NamesIgnoreCase) {
    const std::string name = unique_name("CASE");
    set_variable(name, L"shared");
    std::string lower = name;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(env_var(lower), "shared");
    set_variable(name, nullptr);
}

TEST(EnvWindowsTest, ValueWithUnpairedSurrogateCountsAsUnset) {
    const std::string name = unique_name("BAD");
    const wchar_t bad[] = {L'b', L'a', L'd', 0xD800, L'!', 0};
    set_variable(name, bad);
    EXPECT_EQ(env_var(name), std::nullopt);
    EXPECT_EQ(process_environment()(name), std::nullopt);
    // The lone 0xD800 becomes ED A0 80, and the characters around it stay as they were.
    EXPECT_EQ(env_bytes(name), "bad\xED\xA0\x80!");
    EXPECT_EQ(process_environment_bytes()(name), "bad\xED\xA0\x80!");
    set_variable(name, nullptr);
}

}  // namespace
}  // namespace golden::platform
