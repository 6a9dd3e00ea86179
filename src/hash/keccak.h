#pragma once

#include <string_view>

#include "base/bytes.h"
#include "base/secret.h"

namespace kov::hash {

constexpr size_t KECCAK_WORDS = 25;
using KeccakState = std::array<uint64_t, KECCAK_WORDS>;

/// Keccak-f[1600].
void keccak_permute(KeccakState& state);

/// What tells one Keccak function from another.
struct SpongeKind {
    size_t rate;      ///< Bytes per block.
    uint8_t padding;  ///< The domain bits with the first bit of the padding.
};

constexpr SpongeKind KECCAK_256 = {136, 0x01};  ///< The padding from before FIPS 202.
constexpr SpongeKind SHA3_256 = {136, 0x06};
constexpr SpongeKind SHA3_512 = {72, 0x06};
constexpr SpongeKind SHAKE128 = {168, 0x1f};
constexpr SpongeKind SHAKE256 = {136, 0x1f};

/// A Keccak sponge (FIPS 202): absorb any number of times, then squeeze any number of times.
///
/// A copy continues from the same point. The state is wiped when it dies.
class Sponge {
public:
    explicit Sponge(SpongeKind kind) : kind_(kind) {}

    /// Panics once squeezing has begun.
    Sponge& absorb(ByteView bytes);
    Sponge& absorb(std::string_view text) { return absorb(bytes_of(text)); }

    void squeeze(ByteSpan out);

    /// The next N bytes, as a ByteArray or a Secret: `squeeze<Secret<32>>()`.
    template <class Array>
    Array squeeze() {
        Array out;
        squeeze(out);
        return out;
    }

private:
    uint8_t* state_bytes() { return reinterpret_cast<uint8_t*>(state_.data()); }

    Wiped<KeccakState> state_{};
    SpongeKind kind_;
    size_t offset_ = 0;
    bool squeezing_ = false;
};

Bytes32 keccak256(ByteView message);

/// The longest message that `keccak256_of_public_block` takes.
constexpr size_t KECCAK_256_BLOCK_MESSAGE = KECCAK_256.rate - 1;

/// `keccak256` of a message that fits in one block, for data that is no secret: its state is not wiped, so that a
/// chain of short hashes pays for little but the permutations. Panics for a longer message.
Bytes32 keccak256_of_public_block(ByteView message);

/// Hashes `count` messages, as many at once as the processor has lanes. The messages are of one length and lie end to
/// end, and so do their outputs.
void sponge_many(SpongeKind kind, size_t count, ByteView messages, ByteSpan outputs);

}  // namespace kov::hash
