// A value or an IoError. I/O failures travel up to the entry as values, never as exceptions.
#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/io_error.h"

namespace golden::platform {

// What a result may hold: anything but a bool. A result tests true when it holds a value, so
// `if (!result)` would read as the answer no while it means an error; a yes-or-no answer gets a
// type of its own, such as an enum.
template <typename T>
concept ResultValue = !std::same_as<std::remove_cv_t<T>, bool>;

template <ResultValue T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(IoError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    // The value; like value(), only for a result that is ok().
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const IoError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, IoError> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(IoError error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const IoError& error() const { return *error_; }

private:
    std::optional<IoError> error_;
};

using Status = Result<void>;

}  // namespace golden::platform

// Ends the calling function with the error of the expression, a Status or a Result, when it
// failed, and goes on when it succeeded. The calling function returns a Status or a Result.
#define GOLDEN_TRY(...)                                                     \
    do {                                                                    \
        if (auto golden_try_outcome = (__VA_ARGS__); !golden_try_outcome) { \
            return golden_try_outcome.error();                              \
        }                                                                   \
    } while (false)
