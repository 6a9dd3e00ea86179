#include "crypto/hqc/ring.h"

#include "crypto/hqc/ring_kernels.h"

namespace kov::crypto::hqc {
namespace {

constexpr size_t LAST_WORD = RING_BITS / 64;
constexpr unsigned LAST_WORD_BITS = RING_BITS % 64;
constexpr uint64_t LAST_WORD_MASK = (uint64_t{1} << LAST_WORD_BITS) - 1;

}  // namespace

RingElement load(ByteView bytes) {
    RingElement element{};
    copy_bytes({reinterpret_cast<uint8_t*>(element.data()), RING_BYTES}, bytes);
    element[LAST_WORD] &= LAST_WORD_MASK;
    return element;
}

void store(const RingElement& element, ByteSpan bytes) {
    copy_bytes(bytes, ByteView(reinterpret_cast<const uint8_t*>(element.data()), RING_BYTES).first(bytes.size()));
}

RingElement add(const RingElement& a, const RingElement& b) {
    RingElement sum;
    for (size_t i = 0; i < sum.size(); ++i) sum[i] = a[i] ^ b[i];
    return sum;
}

RingElement multiply(const RingElement& a, const RingElement& b) {
    alignas(RingElement) std::array<uint64_t, 2 * PADDED_WORDS> product;
    KOV_FOR_ACTIVE_ISA(RING_KERNELS).carryless_product(a.data(), b.data(), product.data());

    RingElement folded{};
    for (size_t i = 0; i <= LAST_WORD; ++i) {
        folded[i] = product[i] ^ (product[LAST_WORD + i] >> LAST_WORD_BITS) ^
                    (product[LAST_WORD + i + 1] << (64 - LAST_WORD_BITS));
    }
    folded[LAST_WORD] &= LAST_WORD_MASK;
    return folded;
}

RingElement from_positions(std::span<const uint32_t> positions) {
    RingElement element;
    KOV_FOR_ACTIVE_ISA(RING_KERNELS).set_positions(positions.data(), positions.size(), element.data());
    return element;
}

}  // namespace kov::crypto::hqc
