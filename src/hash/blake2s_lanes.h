#pragma once

#include "hash/blake2s_constants.h"
#include "hash/lanes.h"

// The BLAKE2s compression for kernels. Word is uint32_t for one message, or U32Lanes for one in each lane.

namespace kov::hash::KOV_ISA {

template <class Word>
KOV_INLINE void blake2s_start(Word (&chain)[8]) {
#pragma GCC unroll 8
    for (size_t i = 0; i < 8; ++i) chain[i] = Word{} + BLAKE2S_IV[i];
    chain[0] ^= BLAKE2S_PARAMETERS;
}

template <class Word>
KOV_INLINE void blake2s_mix(Word& a, Word& b, Word& c, Word& d, Word x, Word y) {
    a = a + x + b;
    d = rotate_left<32 - 16>(d ^ a);
    c += d;
    b = rotate_left<32 - 12>(b ^ c);
    a = a + y + b;
    d = rotate_left<32 - 8>(d ^ a);
    c += d;
    b = rotate_left<32 - 7>(b ^ c);
}

/// Takes one block into the chaining value. `length` counts the message bytes up to the end of this block; the last
/// block is padded with zeros. After the last block, the chaining value is the digest.
template <class Word>
KOV_INLINE void blake2s_compress(Word (&chain)[8], const Word (&block)[16], uint64_t length, bool last) {
    Word v[16];
#pragma GCC unroll 8
    for (size_t i = 0; i < 8; ++i) {
        v[i] = chain[i];
        v[8 + i] = Word{} + BLAKE2S_IV[i];
    }
    v[12] ^= static_cast<uint32_t>(length);
    v[13] ^= static_cast<uint32_t>(length >> 32);
    v[14] ^= last ? ~uint32_t{0} : 0;
#pragma GCC unroll 10
    for (size_t round = 0; round < 10; ++round) {
        const auto& s = BLAKE2S_SIGMA[round];
        blake2s_mix(v[0], v[4], v[8], v[12], block[s[0]], block[s[1]]);
        blake2s_mix(v[1], v[5], v[9], v[13], block[s[2]], block[s[3]]);
        blake2s_mix(v[2], v[6], v[10], v[14], block[s[4]], block[s[5]]);
        blake2s_mix(v[3], v[7], v[11], v[15], block[s[6]], block[s[7]]);
        blake2s_mix(v[0], v[5], v[10], v[15], block[s[8]], block[s[9]]);
        blake2s_mix(v[1], v[6], v[11], v[12], block[s[10]], block[s[11]]);
        blake2s_mix(v[2], v[7], v[8], v[13], block[s[12]], block[s[13]]);
        blake2s_mix(v[3], v[4], v[9], v[14], block[s[14]], block[s[15]]);
    }
#pragma GCC unroll 8
    for (size_t i = 0; i < 8; ++i) chain[i] = xor3(chain[i], v[i], v[8 + i]);
}

}  // namespace kov::hash::KOV_ISA
