#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/id.h"
#include "base/json/declare.h"
#include "base/json/reader.h"
#include "base/json/writer.h"
#include "base/result.h"

namespace kov::json {

/// The JSON form of `T`. A type with a form of its own specialises this with
///
///     static Result<void> read(Reader&, T& out);   // `out` starts as T{}, or as a field's default
///     static void write(Writer&, const T&);
template <class T>
struct Codec;

template <class T>
Result<void> read(Reader& reader, T& out) {
    return Codec<T>::read(reader, out);
}

template <class T>
void write(Writer& writer, const T& value) {
    Codec<T>::write(writer, value);
}

/// Stores the outcome of one of the reader's functions, which has already checked that it fits.
template <class T, class From>
Result<void> store(Result<From> found, T& out) {
    if (!found) return std::unexpected(std::move(found).error());
    out = static_cast<T>(*found);
    return {};
}

template <>
struct Codec<bool> {
    static Result<void> read(Reader& reader, bool& out) { return store(reader.read_bool(), out); }
    static void write(Writer& writer, bool value) { writer.write_bool(value); }
};

template <std::unsigned_integral T>
struct Codec<T> {
    static constexpr std::string_view NAME = sizeof(T) == 1   ? "u8"
                                             : sizeof(T) == 2 ? "u16"
                                             : sizeof(T) == 4 ? "u32"
                                                              : "u64";
    static Result<void> read(Reader& reader, T& out) {
        return store(reader.read_unsigned(std::numeric_limits<T>::max(), NAME), out);
    }
    static void write(Writer& writer, T value) { writer.write_unsigned(value); }
};

template <>
struct Codec<int64_t> {
    static Result<void> read(Reader& reader, int64_t& out) { return store(reader.read_signed(), out); }
    static void write(Writer& writer, int64_t value) { writer.write_signed(value); }
};

template <>
struct Codec<double> {
    static Result<void> read(Reader& reader, double& out) { return store(reader.read_double(), out); }
    static void write(Writer& writer, double value) { writer.write_double(value); }
};

template <>
struct Codec<std::string> {
    static Result<void> read(Reader& reader, std::string& out) { return store(reader.read_string(), out); }
    static void write(Writer& writer, const std::string& text) { writer.write_string(text); }
};

template <NamedEnum E>
struct Codec<E> {
    static Result<void> read(Reader& reader, E& out) { return store(reader.read_enum(json_names(Tag<E>{})), out); }
    static void write(Writer& writer, E value) { writer.write_string(name_of(value)); }
};

/// Bytes and SecretBytes. The list is measured first, so it is allocated once and exactly.
template <class Allocator>
struct ByteStringCodec {
    static Result<void> read(Reader& reader, std::vector<uint8_t, Allocator>& out) {
        out.resize(KOV_TRY(reader.begin_bytes()));
        return reader.read_begun_bytes(out);
    }
    static void write(Writer& writer, ByteView bytes) { writer.write_bytes(bytes); }
};

template <>
struct Codec<Bytes> : ByteStringCodec<Bytes::allocator_type> {};

template <size_t N>
struct Codec<ByteArray<N>> {
    static Result<void> read(Reader& reader, ByteArray<N>& out) { return reader.read_fixed_bytes(out); }
    static void write(Writer& writer, const ByteArray<N>& bytes) { writer.write_bytes(bytes); }
};

template <class Meaning>
struct Codec<Id<Meaning>> {
    static Result<void> read(Reader& reader, Id<Meaning>& out) { return reader.read_fixed_bytes(out.bytes); }
    static void write(Writer& writer, const Id<Meaning>& id) { writer.write_bytes(id); }
};

template <class T>
struct Codec<std::optional<T>> {
    static Result<void> read(Reader& reader, std::optional<T>& out) {
        out.reset();
        const bool null = KOV_TRY(reader.take_null());
        return null ? Result<void>{} : json::read(reader, out.emplace());
    }
    static void write(Writer& writer, const std::optional<T>& value) {
        value ? json::write(writer, *value) : writer.write_null();
    }
};

/// Writes any range as a list.
template <class Range>
void write_list(Writer& writer, const Range& elements) {
    writer.begin_array();
    for (const auto& element : elements) json::write(writer, element);
    writer.end_array();
}

template <class T>
struct Codec<std::vector<T>> {
    static Result<void> read(Reader& reader, std::vector<T>& out) {
        out.clear();
        KOV_TRY(reader.begin_array());
        while (true) {
            const bool more = KOV_TRY(reader.next_element());
            if (!more) return {};
            KOV_TRY(json::read(reader, out.emplace_back()));
        }
    }
    static void write(Writer& writer, const std::vector<T>& elements) { write_list(writer, elements); }
};

/// Written like a vector; a view cannot be read into.
template <class T>
struct Codec<std::span<T>> {
    static void write(Writer& writer, std::span<T> elements) { write_list(writer, elements); }
};

/// Pairs and tuples are arrays of exactly their members.
template <class Tuple>
struct TupleCodec {
    static Result<void> read(Reader& reader, Tuple& out) {
        static const std::string name = "a tuple of size " + std::to_string(std::tuple_size_v<Tuple>);
        KOV_TRY(reader.begin_array(name));
        size_t count = 0;
        const auto read_member = [&](auto& member) -> Result<void> {
            const bool more = KOV_TRY(reader.next_element());
            if (!more) return reader.refuse_length(count, name);
            ++count;
            return json::read(reader, member);
        };
        Result<void> outcome;
        std::apply([&](auto&... members) { return ((outcome = read_member(members)).has_value() && ...); }, out);
        return outcome ? reader.end_array(count) : outcome;
    }
    static void write(Writer& writer, const Tuple& tuple) {
        writer.begin_array();
        std::apply([&](const auto&... members) { (json::write(writer, members), ...); }, tuple);
        writer.end_array();
    }
};

template <class First, class Second>
struct Codec<std::pair<First, Second>> : TupleCodec<std::pair<First, Second>> {};

template <class... Members>
struct Codec<std::tuple<Members...>> : TupleCodec<std::tuple<Members...>> {};

}  // namespace kov::json
