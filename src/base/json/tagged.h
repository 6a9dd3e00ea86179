#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "base/json/record.h"

/// A std::variant of records as one object that names its alternative under a key: {"type":"Hello","height":12}.
///
/// The key may stand anywhere, and the array form puts the name first. So reading takes two passes: one that checks
/// the syntax and finds the name, and one, as Source::Buffered, for the fields. The name of an alternative is that
/// of its record.
namespace kov::json {

struct TaggedUnion {
    /// What refusals call the union.
    std::string_view name;
    std::string_view tag_key;
};

struct TaggedText {
    size_t alternative;
    std::string_view text;
};

Result<TaggedText> find_alternative(Reader& reader, const TaggedUnion& form, std::span<const Schema* const> schemas);
Result<void> read_alternative(std::string_view text, const TaggedUnion& form, const Schema& schema, void* record);
void write_alternative(Writer& writer, const TaggedUnion& form, const Schema& schema, const void* record);

template <Record... Records>
Result<void> read_tagged(Reader& reader, const TaggedUnion& form, std::variant<Records...>& out) {
    using Variant = std::variant<Records...>;
    constexpr std::array<void* (*)(Variant&), sizeof...(Records)> EMPLACE{
        [](Variant& variant) -> void* { return &variant.template emplace<Records>(); }...};
    const std::array schemas{&json_schema(Tag<Records>{})...};
    const TaggedText found = KOV_TRY(find_alternative(reader, form, schemas));
    return read_alternative(found.text, form, *schemas[found.alternative], EMPLACE[found.alternative](out));
}

template <Record... Records>
void write_tagged(Writer& writer, const TaggedUnion& form, const std::variant<Records...>& value) {
    std::visit([&]<class T>(const T& record) { write_alternative(writer, form, json_schema(Tag<T>{}), &record); },
               value);
}

}  // namespace kov::json
