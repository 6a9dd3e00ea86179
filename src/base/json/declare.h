#pragma once

#include <cstddef>
#include <span>
#include <string_view>

/// What a header needs to say that its types have a JSON form. Reading and writing are in "base/json/json.h".
namespace kov::json {

struct Schema;

/// Carries a type into argument-dependent lookup, so that a description can stand beside the type it describes.
template <class T>
struct Tag {};

/// A struct with a field list.
template <class T>
concept Record = requires { json_schema(Tag<T>{}); };

/// An enumeration that is written by name.
template <class T>
concept NamedEnum = requires { json_names(Tag<T>{}); };

template <NamedEnum E>
constexpr std::string_view name_of(E value) {
    return json_names(Tag<E>{})[static_cast<size_t>(value)];
}

}  // namespace kov::json

/// Announces the field list that KOV_JSON_RECORD defines in a .cpp file. Both go in the namespace of `Type`.
#define KOV_JSON_DECLARE(Type) const ::kov::json::Schema& json_schema(::kov::json::Tag<Type>)

/// Names the values 0, 1, 2, ... of an enumeration. Goes in the enumeration's namespace.
#define KOV_JSON_ENUM(Type, ...)                                                     \
    inline constexpr std::string_view JSON_NAMES_OF_##Type[] = {__VA_ARGS__};        \
    constexpr std::span<const std::string_view> json_names(::kov::json::Tag<Type>) { \
        return JSON_NAMES_OF_##Type;                                                 \
    }                                                                                \
    static_assert(::kov::json::NamedEnum<Type>)
