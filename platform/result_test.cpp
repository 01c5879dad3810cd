/*
 * Checks, partly at compile time, that a Result lends its value by reference when dereferenced,
 * gives it up when dereferenced as an rvalue, and refuses bool as its type.
 */
#include "platform/result.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

namespace golden::platform {
namespace {

TEST(ResultTest, DereferenceReachesTheValue) {
    Result<std::string> text = std::string("golden");
    EXPECT_EQ(*text, "golden");
    EXPECT_EQ(text->size(), 6u);
    text->append("_vell");
    EXPECT_EQ(text.value(), "golden_vell");

    const Result<std::string>& shown = text;
    EXPECT_EQ(*shown, "golden_vell");
    EXPECT_EQ(shown->front(), 'g');
    static_assert(std::is_same_v<decltype(*shown), const std::string&>);
    static_assert(std::is_same_v<decltype(shown.operator->()), const std::string*>);
}

// Naming Result<T> does not instantiate the class body, so only a constraint on the template
// itself turns this false; a static_assert inside the class would go unnoticed here.
template <typename T>
concept ResultCanHold = requires {
    typename Result<T>;
};

TEST(ResultTest, HoldsNoBoolWhoseFalseAnErrorTestCouldPassFor) {
    static_assert(ResultCanHold<int>);
    static_assert(ResultCanHold<void>);
    static_assert(!ResultCanHold<bool>);
    static_assert(!ResultCanHold<const bool>);
}

TEST(ResultTest, DereferencingAnRvalueMovesTheValueOut) {
    Result<std::unique_ptr<int>> owner = std::make_unique<int>(7);
    // decltype does not evaluate its operand, so this std::move takes nothing and owner still
    // holds the 7 for the next line.
    static_assert(std::is_same_v<decltype(*std::move(owner)), std::unique_ptr<int>&&>);
    std::unique_ptr<int> taken = *std::move(owner);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 7);
}

}  // namespace
}  // namespace golden::platform
