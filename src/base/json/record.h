#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "base/json/codec.h"

/// Defines the JSON form of a struct from its list of fields, in the order in which they are written:
///
///     KOV_JSON_RECORD(Header, KOV_FIELD(height), KOV_FIELD(root).defaulted(), KOV_FIELD(net).omit_default());
///
/// It goes in a .cpp file, in the namespace of `Type`, after the lists of the records that it holds. A field's
/// default is its member initialiser. The record reads from an object or from an array of its values.
#define KOV_JSON_RECORD(Type, ...)                                            \
    const ::kov::json::Schema& json_schema(::kov::json::Tag<Type>) {          \
        using Self [[maybe_unused]] = Type;                                   \
        static constexpr auto fields = ::kov::json::field_list(__VA_ARGS__);  \
        static constexpr ::kov::json::Schema schema{"struct " #Type, fields}; \
        return schema;                                                        \
    }                                                                         \
    static_assert(::kov::json::Record<Type>)

/// A required field whose key is the member's name. See FieldOf for the other kinds.
#define KOV_FIELD(member) ::kov::json::FieldOf<Self, &Self::member>(#member)

namespace kov::json {

enum class Presence : uint8_t {
    Required,
    /// An optional: an object may leave the key out, the array form must hold a null.
    Nullable,
    Defaulted,
};

/// One member of a record, with its type erased: all records share one compiled reader and one writer.
struct Field {
    std::string_view key;
    Presence presence;
    Result<void> (*read)(Reader&, void* record);
    void (*write)(Writer&, const void* record);
    bool (*is_omitted)(const void* record) = nullptr;
};

struct Schema {
    /// "struct " and the record's name, as refusals call it.
    std::string_view description;
    std::span<const Field> fields;
};

/// The reader tracks the keys it has seen in one word.
inline constexpr size_t MAX_FIELDS = 64;

template <class T>
inline constexpr bool IS_OPTIONAL = false;
template <class T>
inline constexpr bool IS_OPTIONAL<std::optional<T>> = true;

template <class Owner, auto MEMBER>
struct FieldOf : Field {
    using Member = std::remove_cvref_t<decltype(std::declval<Owner>().*MEMBER)>;

    constexpr explicit FieldOf(std::string_view name)
        : Field{name, IS_OPTIONAL<Member> ? Presence::Nullable : Presence::Required,
                [](Reader& reader, void* record) { return json::read(reader, static_cast<Owner*>(record)->*MEMBER); },
                [](Writer& writer, const void* record) { json::write(writer, member_of(record)); }} {}

    /// For a key that cannot be the member's name.
    constexpr FieldOf named(std::string_view name) const { return FieldOf(name); }

    /// May be absent when read; always written.
    constexpr Field defaulted() const { return {key, Presence::Defaulted, read, write}; }

    /// May be absent when read; left out when it holds its default.
    constexpr Field omit_default() const {
        return {key, Presence::Defaulted, read, write,
                [](const void* record) { return member_of(record) == Owner{}.*MEMBER; }};
    }

private:
    static const Member& member_of(const void* record) { return static_cast<const Owner*>(record)->*MEMBER; }
};

template <class... Fields>
constexpr std::array<Field, sizeof...(Fields)> field_list(const Fields&... fields) {
    static_assert(sizeof...(Fields) <= MAX_FIELDS);
    return {static_cast<const Field&>(fields)...};
}

/// `record` must be of the type that `schema` describes, and hold its defaults.
Result<void> read_record(Reader& reader, const Schema& schema, void* record);
/// The rest of an array form that is already open.
Result<void> read_record_elements(Reader& reader, const Schema& schema, void* record);

void write_record(Writer& writer, const Schema& schema, const void* record);
/// The members alone, into an object that is already open.
void write_record_members(Writer& writer, const Schema& schema, const void* record);

template <Record T>
struct Codec<T> {
    static Result<void> read(Reader& reader, T& out) { return read_record(reader, json_schema(Tag<T>{}), &out); }
    static void write(Writer& writer, const T& record) { write_record(writer, json_schema(Tag<T>{}), &record); }
};

}  // namespace kov::json
