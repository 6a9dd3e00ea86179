#pragma once

#include <concepts>
#include <limits>
#include <optional>
#include <type_traits>

// Arithmetic on amounts, times and lengths that come from outside, where a silent wrap would be a fault.
// The first operand decides the type.

namespace kov {

template <std::unsigned_integral T>
constexpr std::optional<T> checked_add(T a, std::type_identity_t<T> b) {
    T sum;
    return __builtin_add_overflow(a, b, &sum) ? std::nullopt : std::optional(sum);
}

template <std::unsigned_integral T>
constexpr std::optional<T> checked_sub(T a, std::type_identity_t<T> b) {
    return a < b ? std::nullopt : std::optional(static_cast<T>(a - b));
}

template <std::unsigned_integral T>
constexpr std::optional<T> checked_mul(T a, std::type_identity_t<T> b) {
    T product;
    return __builtin_mul_overflow(a, b, &product) ? std::nullopt : std::optional(product);
}

template <std::unsigned_integral T>
constexpr T saturating_add(T a, std::type_identity_t<T> b) {
    return checked_add(a, b).value_or(std::numeric_limits<T>::max());
}

template <std::unsigned_integral T>
constexpr T saturating_sub(T a, std::type_identity_t<T> b) {
    return checked_sub(a, b).value_or(0);
}

template <std::unsigned_integral T>
constexpr T saturating_mul(T a, std::type_identity_t<T> b) {
    return checked_mul(a, b).value_or(std::numeric_limits<T>::max());
}

/// The value, or the largest that the narrower type holds.
template <std::unsigned_integral To, std::unsigned_integral From>
constexpr To saturating_cast(From value) {
    return value > std::numeric_limits<To>::max() ? std::numeric_limits<To>::max() : static_cast<To>(value);
}

template <std::unsigned_integral T>
constexpr T div_ceil(T a, std::type_identity_t<T> b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

}  // namespace kov
