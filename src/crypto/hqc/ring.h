#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"

/// The ring of HQC: polynomials over GF(2) modulo X^35851 - 1. Everything here runs in constant time.
namespace kov::crypto::hqc {

constexpr uint32_t RING_BITS = 35'851;
constexpr size_t RING_BYTES = (RING_BITS + 7) / 8;

/// More than the 561 words that hold bits, so that a product splits evenly all the way down.
constexpr size_t PADDED_WORDS = 576;

/// Bit i is the coefficient of X^i. All bits from `RING_BITS` on are zero.
struct alignas(16) RingElement : std::array<uint64_t, PADDED_WORDS> {};

/// Reads up to `RING_BYTES` bytes; spare bits in the last one are dropped.
RingElement load(ByteView bytes);

/// Writes as many of the low bytes as `bytes` holds, at most `RING_BYTES`.
void store(const RingElement& element, ByteSpan bytes);

RingElement add(const RingElement& a, const RingElement& b);
RingElement multiply(const RingElement& a, const RingElement& b);

/// The element with ones at `positions`, each below `RING_BITS`.
RingElement from_positions(std::span<const uint32_t> positions);

}  // namespace kov::crypto::hqc
