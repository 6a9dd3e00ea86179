#pragma once

#include "base/json/codec.h"
#include "base/secret.h"

/// Keys and seeds as lists of numbers. The text that comes of them is the caller's to wipe.
namespace kov::json {

template <size_t N>
struct Codec<Secret<N>> {
    static Result<void> read(Reader& reader, Secret<N>& out) { return reader.read_fixed_bytes(out); }
    static void write(Writer& writer, const Secret<N>& secret) { writer.write_bytes(secret); }
};

template <>
struct Codec<SecretBytes> : ByteStringCodec<SecretBytes::allocator_type> {};

}  // namespace kov::json
