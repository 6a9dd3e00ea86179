#pragma once

#include "hash/lanes.h"

// Keccak-f[1600] for kernels. Word is uint64_t for one state, or U64Lanes for one in each lane.

namespace kov::hash::KOV_ISA {

constexpr uint64_t KECCAK_ROUND_CONSTANTS[24] = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808a, 0x8000000080008000, 0x000000000000808b,
    0x0000000080000001, 0x8000000080008081, 0x8000000000008009, 0x000000000000008a, 0x0000000000000088,
    0x0000000080008009, 0x000000008000000a, 0x000000008000808b, 0x800000000000008b, 0x8000000000008089,
    0x8000000000008003, 0x8000000000008002, 0x8000000000000080, 0x000000000000800a, 0x800000008000000a,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008,
};

/// How far rho turns the word at x + 5y (FIPS 202, 3.2.2).
constexpr unsigned KECCAK_ROTATIONS[25] = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                                           25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};

/// The word that theta, rho and pi bring to (X, Y).
template <size_t X, size_t Y, class Word>
KOV_INLINE Word keccak_moved_word(const Word (&in)[25], const Word (&effect)[5]) {
    constexpr size_t COLUMN = (X + 3 * Y) % 5;
    return rotate_left<KECCAK_ROTATIONS[COLUMN + 5 * X]>(in[COLUMN + 5 * X] ^ effect[COLUMN]);
}

template <size_t Y, class Word>
KOV_INLINE void keccak_row(Word (&out)[25], const Word (&in)[25], const Word (&effect)[5]) {
    const Word row[5] = {keccak_moved_word<0, Y>(in, effect), keccak_moved_word<1, Y>(in, effect),
                         keccak_moved_word<2, Y>(in, effect), keccak_moved_word<3, Y>(in, effect),
                         keccak_moved_word<4, Y>(in, effect)};
#pragma GCC unroll 5
    for (size_t x = 0; x < 5; ++x) out[x + 5 * Y] = xor_and_not(row[x], row[(x + 1) % 5], row[(x + 2) % 5]);
}

template <class Word>
KOV_INLINE void keccak_round(Word (&out)[25], const Word (&in)[25], uint64_t constant) {
    Word parity[5];
    Word effect[5];
#pragma GCC unroll 5
    for (size_t x = 0; x < 5; ++x) parity[x] = xor3(xor3(in[x], in[x + 5], in[x + 10]), in[x + 15], in[x + 20]);
#pragma GCC unroll 5
    for (size_t x = 0; x < 5; ++x) effect[x] = parity[(x + 4) % 5] ^ rotate_left<1>(parity[(x + 1) % 5]);
    keccak_row<0>(out, in, effect);
    out[0] ^= constant;
    keccak_row<1>(out, in, effect);
    keccak_row<2>(out, in, effect);
    keccak_row<3>(out, in, effect);
    keccak_row<4>(out, in, effect);
}

template <class Word>
[[gnu::noinline]] void keccak_f(Word (&state)[25]) {
    Word even[25];
    Word odd[25];
#pragma GCC unroll 25
    for (size_t i = 0; i < 25; ++i) even[i] = state[i];
    for (size_t round = 0; round < 24; round += 2) {
        keccak_round(odd, even, KECCAK_ROUND_CONSTANTS[round]);
        keccak_round(even, odd, KECCAK_ROUND_CONSTANTS[round + 1]);
    }
#pragma GCC unroll 25
    for (size_t i = 0; i < 25; ++i) state[i] = even[i];
}

}  // namespace kov::hash::KOV_ISA
